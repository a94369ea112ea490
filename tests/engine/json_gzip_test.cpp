// The installed scenes are stored gzip-compressed: a file that starts with gzip's magic bytes is
// read through gzip, and a damaged or cut-off archive is refused with the file's name, like
// any other fault in scene data. Files are parsed as they are read, piece by piece: a long text
// reads the same, and its faults are found and placed the same, as a text held whole.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/scene/JsonFile.h"

namespace {

namespace fs = std::filesystem;

const std::string kText = R"({"name":"Level 1","objects":[{"name":"A","position":[0.5,-2]}]})";

std::string gzipBytes(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A scene of many objects, one to a line: its text is several of the reader's 64 kB pieces, as
// a plain file and (compressed five to one and more) as gzip's output.
std::string bigText() {
    std::string t = "{\"name\":\"Level 2\",\"objects\":[\n";
    for (int i = 0; i < 6000; ++i) {
        t += std::string(i ? "," : "") + "{\"name\":\"Platform " + std::to_string(i) +
             "\",\"position\":[" + std::to_string(i % 7) + ".25," + std::to_string(-i) + "]}\n";
    }
    return t + "]}";
}

struct GzipCase {
    const char* what;
    std::string bytes;
    std::string text;   // what the file reads as
    std::string error;  // empty: reads as text
};

std::vector<GzipCase> cases() {
    std::vector<GzipCase> out;
    for (const std::string& text : {kText, bigText()}) {
        const std::string whole = gzipBytes(text);
        std::string damaged = whole;
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
        const size_t half = text.size() / 2;
        const std::vector<GzipCase> forText = {
            {"plain", text, text, ""},
            {"one member", whole, text, ""},
            {"two members, as gzip -d joins them", gzipBytes(text.substr(0, half)) + gzipBytes(text.substr(half)), text, ""},
            {"cut off", whole.substr(0, whole.size() - 6), text, "level.json: $: gzip: the data ends early"},
            {"cut off in the middle", whole.substr(0, whole.size() / 2), text, "level.json: $: gzip: the data ends early"},
            {"damaged", damaged, text, "level.json: $: gzip: the data is damaged"},
            {"bytes after the archive", whole + "{}", text, "level.json: $: gzip: the data is damaged"},
        };
        out.insert(out.end(), forText.begin(), forText.end());
    }
    // A syntax error on the last line of a long text is placed as in the text held whole.
    std::string broken = bigText();
    broken.insert(broken.size() - 2, ",}");
    std::string where;
    eng::Json ignored;
    EXPECT_FALSE(eng::JsonFile::parse(broken, "level.json", ignored, where));
    EXPECT_NE(where.find("line 6002, column"), std::string::npos) << where;
    out.push_back({"a late syntax error, plain", broken, broken, where});
    out.push_back({"a late syntax error, through gzip", gzipBytes(broken), broken, where});
    return out;
}

TEST(JsonGzip, CompressedFilesReadAsTheirTextAndBadArchivesAreRefused) {
    const fs::path dir = fs::temp_directory_path() / ("ds_json_gzip_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const GzipCase& c : cases()) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.text.size()) + " bytes of text");
        const fs::path file = dir / "level.json";
        std::ofstream(file, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        eng::Json doc;
        std::string error;
        const bool read = eng::JsonFile::read(file.string(), "level.json", doc, error);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(doc, eng::Json::parse(c.text));
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.error);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
