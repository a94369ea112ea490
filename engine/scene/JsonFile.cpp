#include "engine/scene/JsonFile.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/PlainFile.h"

#if DS_HAVE_ZLIB
#include <zlib.h>
#endif

namespace eng {

namespace {

bool isGzip(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// The text of one or more gzip members in packed; false with the reason otherwise.
bool gunzip(const std::string& packed, std::string& text, std::string& error) {
#if DS_HAVE_ZLIB
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "gzip: cannot start the decoder";
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    text.clear();
    char chunk[64 * 1024];
    int status = Z_OK;
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        text.append(chunk, sizeof chunk - z.avail_out);
        if (text.size() > JsonFile::kMaxTextBytes) {
            inflateEnd(&z);
            error = "gzip: the text is larger than " + std::to_string(JsonFile::kMaxTextBytes >> 20) + " MB";
            return false;
        }
        // A member ends: go on with the next one if bytes remain (as gzip -d does).
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            if (inflateReset(&z) != Z_OK) break;
        }
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.avail_in != 0) {
        error = std::string("gzip: ") + (status == Z_OK || status == Z_BUF_ERROR ? "the data ends early" : "the data is damaged");
        return false;
    }
    return true;
#else
    (void)packed;
    (void)text;
    error = "gzip: this build reads no compressed files";
    return false;
#endif
}

}  // namespace

bool JsonFile::read(const std::string& path, const std::string& label, Json& out, std::string& error) {
    // Only plain files: a device named by mistake ("/dev/zero") would be read without end and a
    // named pipe would hang the load.
    const std::string problem = plainFileProblem(path);
    if (!problem.empty()) {
        error = label + ": $: " + (problem.rfind("cannot be opened", 0) == 0 ? "cannot open the file" : problem);
        return false;
    }
    std::string text;
    if (!readPlainFile(path, text, error, kMaxTextBytes)) {
        error = label + ": $: " + error;
        return false;
    }
    if (isGzip(text)) {
        std::string unpacked;
        if (!gunzip(text, unpacked, error)) {
            error = label + ": $: " + error;
            return false;
        }
        text = std::move(unpacked);
    }
    return parse(text, label, out, error);
}

bool JsonFile::parse(std::string_view text, const std::string& label, Json& out, std::string& error) {
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::parse_error& e) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 3,
        // column 5: syntax error ..."; keep the part from "line".
        std::string what = e.what();
        const std::string marker = "parse error at ";
        const size_t at = what.find(marker);
        if (at != std::string::npos) {
            error = label + ": " + what.substr(at + marker.size());
        } else {
            error = label + ": byte " + std::to_string(e.byte) + ": " + what;
        }
        return false;
    } catch (const Json::exception& e) {
        // Well-formed text the library still cannot hold, such as a number beyond a double
        // ("1e400"): "[json.exception.out_of_range.406] number overflow parsing '1e400'".
        std::string what = e.what();
        const size_t end = what.find("] ");
        error = label + ": $: " + (end != std::string::npos ? what.substr(end + 2) : what);
        return false;
    }
}

std::string JsonFile::resolve(const std::string& path, const std::string& assetRoot) {
    if (!path.empty() && path.front() == '/') return path;
    return assetRoot + "/" + path;
}

std::string JsonFile::label(const std::string& path, const std::string& assetRoot) {
    std::string root = assetRoot;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        const size_t slash = root.rfind('/');
        const std::string folder = slash == std::string::npos ? root : root.substr(slash + 1);
        return folder + path.substr(root.size());
    }
    return path;
}

}  // namespace eng
