#pragma once
// Clips by name, loaded on first use and kept for the life of the process. Clips are plain data
// and do not depend on a sound device, so scene files can name them while loading in the
// background, before any world or audio system is involved.
//
// A name is looked up through a search path of file patterns in which "{}" stands for the
// name: by default audio/{}.ogg, then audio/{}.wav, in the game's data folder (DataDir.h), where
// the build puts the clips it renders.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class AudioClip;

class ClipLibrary {
public:
    ClipLibrary();

    static ClipLibrary& global();

    // The clip, or nullptr with one warning per name when no file is found or it is malformed.
    std::shared_ptr<const AudioClip> find(const std::string& name);
    // The same without logging: error says what went wrong.
    std::shared_ptr<const AudioClip> tryFind(const std::string& name, std::string& error);
    // Puts a clip made in memory into the library under its name (replacing one of that name).
    void add(std::shared_ptr<const AudioClip> clip);
    void clear();

    void setSearchPath(std::vector<std::string> patterns);
    const std::vector<std::string>& searchPath() const { return searchPath_; }
    static std::vector<std::string> defaultSearchPath();

private:
    struct Entry {
        std::shared_ptr<const AudioClip> clip;
        std::string error;  // why the name failed (so it is not searched again)
        bool warned = false;
    };
    Entry& lookup(const std::string& name);

    std::vector<std::string> searchPath_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace eng
