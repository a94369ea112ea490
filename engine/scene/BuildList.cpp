/*
 * Reads the numbered list of scenes and finds entries by index or by name. load resolves and reads
 * the file and hands the document to parse, which stops at the first problem and passes the
 * context's error to the caller. Entries are collected in file order, and once their indices are
 * proved to run from 0 without gaps the constructor sorts them. at depends on that proof, since it
 * uses an index as a position.
 */
#include "engine/scene/BuildList.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"
#include "engine/scene/JsonFile.h"

namespace eng {

// Sorting puts index i at position i only if the indices are exactly 0 to n-1. parse ensures this
// beforehand; the constructor does not test it, so any other caller must pass such a list.
BuildList::BuildList(std::vector<BuildListEntry> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
}

std::optional<BuildList> BuildList::load(const std::string& file, const std::string& assetRoot,
                                         std::string& error) {
    const std::string full = JsonFile::resolve(file, assetRoot);
    const std::string label = JsonFile::label(full, assetRoot);
    Json doc;
    if (!JsonFile::read(full, label, doc, error)) return std::nullopt;
    return parse(doc, label, error);
}

std::optional<BuildList> BuildList::parse(SceneValue view, const std::string& label, std::string& error) {
    const Json& doc = json(view);
    LoadContext ctx(label, "");
    // Copies the message out of ctx, so ctx.fail, called here or inside a codec, has to come
    // first.
    auto refuse = [&]() -> std::optional<BuildList> {
        error = ctx.error();
        return std::nullopt;
    };
    if (!doc.is_array()) {
        ctx.fail("expected a list of {\"index\": n, \"name\": ..., \"file\": ...}");
        return refuse();
    }
    std::vector<BuildListEntry> entries;
    // Both maps hold an entry's position in the file, so a clash can name the earlier entry: if
    // positions 1 and 4 both use index 2, the message for position 4 names entry 1.
    std::map<int, size_t> byIndex;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < doc.size(); ++i) {
        LoadContext::Scope si(ctx, i);
        const Json& e = doc[i];
        if (!e.is_object()) {
            ctx.fail("expected {\"index\": n, \"name\": ..., \"file\": ...}");
            return refuse();
        }
        // Unknown keys are looked for before missing ones, so a misspelt "flie" is reported itself
        // rather than as a missing "file".
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "index" && it.key() != "name" && it.key() != "file" && it.key() != "comment") {
                LoadContext::Scope s(ctx, it.key());
                ctx.fail("unknown key for a build list entry (it has index, name, file)");
                return refuse();
            }
        }
        BuildListEntry entry;
        // The reads below use operator[] on a const object, which must not be given an absent key.
        for (const char* key : {"index", "name", "file"}) {
            if (!e.contains(key)) {
                ctx.fail(std::string("a build list entry needs \"") + key + "\"");
                return refuse();
            }
        }
        {
            LoadContext::Scope s(ctx, "index");
            if (!FieldCodec<int>::read(e["index"], entry.index, ctx)) return refuse();
            if (entry.index < 0) {
                ctx.fail("an index is 0 or more");
                return refuse();
            }
            if (byIndex.count(entry.index)) {
                ctx.fail("index " + std::to_string(entry.index) + " is already used by entry " +
                         std::to_string(byIndex[entry.index]));
                return refuse();
            }
        }
        {
            LoadContext::Scope s(ctx, "name");
            if (!FieldCodec<std::string>::read(e["name"], entry.name, ctx)) return refuse();
            if (entry.name.empty()) {
                ctx.fail("a scene needs a name");
                return refuse();
            }
            if (byName.count(entry.name)) {
                ctx.fail("name '" + entry.name + "' is already used by entry " + std::to_string(byName[entry.name]));
                return refuse();
            }
        }
        {
            LoadContext::Scope s(ctx, "file");
            if (!FieldCodec<std::string>::read(e["file"], entry.file, ctx)) return refuse();
        }
        // The maps are filled before the push, because the move takes the name out of entry.
        byIndex[entry.index] = i;
        byName[entry.name] = i;
        entries.push_back(std::move(entry));
    }
    // Negative and repeated indices are refused above, so n entries that cover 0 to n-1 can hold
    // nothing else. With indices 0, 1 and 3 the loop runs to 2 and finds it missing. An empty list
    // passes.
    for (int want = 0; want < static_cast<int>(entries.size()); ++want) {
        if (!byIndex.count(want)) {
            ctx.fail("index " + std::to_string(want) + " is missing: indices run from 0 without gaps");
            return refuse();
        }
    }
    return BuildList(std::move(entries));
}

const BuildListEntry* BuildList::at(int index) const {
    if (index < 0 || index >= size()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

// The match is exact, including case, and null means no such scene. The pointer leads into the
// list's own storage, so it must not outlive the list.
const BuildListEntry* BuildList::find(std::string_view name) const {
    for (const auto& e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace eng
