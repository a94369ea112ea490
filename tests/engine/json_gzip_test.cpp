// The installed scenes are stored gzip-compressed: a file that starts with gzip's magic bytes is
// read through gzip, and a damaged or cut-off archive is refused with the file's name, like
// any other fault in scene data.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

struct GzipCase {
    const char* what;
    std::string bytes;
    const char* error;  // empty: reads as kText
};

std::vector<GzipCase> cases() {
    const std::string whole = gzipBytes(kText);
    std::string damaged = whole;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    const size_t half = kText.size() / 2;
    return {
        {"one member", whole, ""},
        {"two members, as gzip -d joins them", gzipBytes(kText.substr(0, half)) + gzipBytes(kText.substr(half)), ""},
        {"cut off", whole.substr(0, whole.size() - 6), "level.json: $: gzip: the data ends early"},
        {"damaged", damaged, "level.json: $: gzip: the data is damaged"},
        {"bytes after the archive", whole + "{}", "level.json: $: gzip: the data is damaged"},
    };
}

TEST(JsonGzip, CompressedFilesReadAsTheirTextAndBadArchivesAreRefused) {
    const fs::path dir = fs::temp_directory_path() / ("ds_json_gzip_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    eng::Json plain = eng::Json::parse(kText);
    for (const GzipCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "level.json";
        std::ofstream(file, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        eng::Json doc;
        std::string error;
        const bool read = eng::JsonFile::read(file.string(), "level.json", doc, error);
        if (*c.error == '\0') {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(doc, plain);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.error);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
