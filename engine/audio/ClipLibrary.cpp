/*
 * Resolves clip names to clips and remembers the outcome, good or bad. Both find() and tryFind()
 * go through lookup(), which goes to the files only for a name that has no entry yet; they differ
 * in how they report a failure. A failed name stays failed until the search path is set again, a
 * clip of that name is added or the library is cleared.
 */
#include "engine/audio/ClipLibrary.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/PathOps.h"
#include "engine/scene/DataDir.h"

namespace eng {
namespace {

// Replaces the first "{}" only: "audio/{}.ogg" with "Coin Collect" gives "audio/Coin Collect.ogg".
// A pattern without "{}" comes back unchanged, so it means the same file for every name.
std::string expand(const std::string& pattern, const std::string& name) {
    std::string out = pattern;
    const size_t at = out.find("{}");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

}  // namespace

ClipLibrary::ClipLibrary() : searchPath_(defaultSearchPath()) {}

ClipLibrary& ClipLibrary::global() {
    static ClipLibrary library;
    return library;
}

std::vector<std::string> ClipLibrary::defaultSearchPath() {
    const std::string audio = dataDir() + "/audio/{}";
    return {audio + ".ogg", audio + ".wav"};
}

void ClipLibrary::setSearchPath(std::vector<std::string> patterns) {
    searchPath_ = std::move(patterns);
    // Names that failed before may be found on the new path.
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Loaded clips stay, even if the new path has another file for their name. erase() returns
        // the next entry, which keeps the loop valid.
        it = it->second.clip ? std::next(it) : entries_.erase(it);
    }
}

void ClipLibrary::add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    // A copy, because the clip that owns the string is moved away in the next statement.
    const std::string name = clip->name();
    entries_[name] = Entry{std::move(clip), {}, false};
}

void ClipLibrary::clear() { entries_.clear(); }

// The returned reference survives later insertions, as std::unordered_map does not move its
// elements, but not the erasing of its entry.
ClipLibrary::Entry& ClipLibrary::lookup(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second;
    Entry entry;
    std::string problems;
    if (name.empty()) problems = "no clip name given";
    for (const std::string& pattern : searchPath_) {
        if (name.empty()) break;
        const std::string path = expand(pattern, name);
        // Missing files add nothing to problems, so an empty text below means that no pattern
        // matched a file.
        if (!eng::path::isRegularFile(path)) continue;
        std::string error;
        entry.clip = AudioClip::load(path, name, error);
        if (entry.clip) break;
        // A broken file is reported; the next place on the path still gets its chance.
        problems += (problems.empty() ? "" : "; ") + error;
    }
    if (!entry.clip) {
        entry.error = "audio clip '" + name + "' " +
                      (problems.empty() ? std::string("not found on the clip search path")
                                        : "could not be loaded: " + problems);
    }
    return entries_.emplace(name, std::move(entry)).first->second;
}

std::shared_ptr<const AudioClip> ClipLibrary::tryFind(const std::string& name, std::string& error) {
    Entry& e = lookup(name);
    if (!e.clip) error = e.error;
    return e.clip;
}

std::shared_ptr<const AudioClip> ClipLibrary::find(const std::string& name) {
    Entry& e = lookup(name);
    // tryFind() leaves warned unset, so a name that first failed there is still logged by the
    // first find().
    if (!e.clip && !e.warned) {
        logWarning("audio: " + e.error);
        e.warned = true;
    }
    return e.clip;
}

}  // namespace eng
