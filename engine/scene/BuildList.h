#pragma once
// The scenes the game is built from, by index and name:
//   [{"index": 0, "name": "Menu", "file": "scenes/menu.json"},
//    {"index": 1, "name": "Level 1", "file": "scenes/level_01.json"}, ...]
// Indices run from 0 without gaps (in any order in the file); names are unique.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/AssetRoot.h"
#include "engine/scene/Reflect.h"

namespace eng {

struct BuildListEntry {
    int index = 0;
    std::string name;
    std::string file;  // asset-relative
};

class BuildList {
public:
    BuildList() = default;
    explicit BuildList(std::vector<BuildListEntry> entries);  // ordered by index

    // Null with error set ("file: json-path: message") if the file is missing or malformed.
    static std::optional<BuildList> load(const std::string& file, const std::string& assetRoot,
                                         std::string& error);
    static std::optional<BuildList> parse(SceneValue doc, const std::string& label, std::string& error);

    int size() const { return static_cast<int>(entries_.size()); }
    const BuildListEntry* at(int index) const;
    const BuildListEntry* find(std::string_view name) const;
    const std::vector<BuildListEntry>& entries() const { return entries_; }

private:
    std::vector<BuildListEntry> entries_;
};

}  // namespace eng
