#pragma once
// Reading JSON files for scene data. Syntax errors are reported with their line and column, in
// the same "file: where: message" form as every other scene data error.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/scene/Json.h"

namespace eng {

class JsonFile {
public:
    // label is how the file is named in messages ("assets/scenes/menu.json"). A file that
    // starts with gzip's magic bytes is read through gzip (the installed scenes are stored
    // so); its text must still be at most kMaxTextBytes.
    static constexpr size_t kMaxTextBytes = size_t{256} << 20;
    static bool read(const std::string& path, const std::string& label, Json& out, std::string& error);
    static bool parse(std::string_view text, const std::string& label, Json& out, std::string& error);
    // The same texts as parse events, handed to sax as they are read, with no document made.
    // True if the text was read to its end and every event handler returned true; nothing is
    // said about why not (read or parse the file again for the message).
    static bool readEvents(const std::string& path, JsonSax& sax);
    static bool parseEvents(std::string_view text, JsonSax& sax);
    // The file's full path for an asset-relative one (absolute paths stay as they are).
    static std::string resolve(const std::string& path, const std::string& assetRoot);
    // "assets/scenes/menu.json" for a file under the asset root (named after the root's
    // folder), otherwise the path as given.
    static std::string label(const std::string& path, const std::string& assetRoot);
};

}  // namespace eng
