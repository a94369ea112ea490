#pragma once
// Frame by frame around each scene change, for the report: a scene change is seen from the
// first frame of its background load (the loading screen) until kSettleFrames frames after
// the new scene's first presented frame; the run's first scene from its first frame. For each
// it keeps the longest frame and which one it was, and what the renderer still had to make in
// the new scene's frames (sprite textures, text lines), which a scene that was prepared behind
// its loading screen does not need.
//
// With keepLog() every frame is kept too, and writeLog() writes them as a table.
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct FrameSample {
    long frame = 0;          // from 0, one per frame run
    int scene = -1;          // the scene index at the end of the frame
    float wholeMs = 0.0f;    // events, update, render and present
    float updateMs = 0.0f;   // the world's frame (update, physics, the scene swap)
    float renderMs = 0.0f;   // drawing and presenting
    int spriteTextures = 0;  // sprite textures made in this frame
    int textLines = 0;       // text line textures made in this frame
    bool loading = false;    // a background scene load is under way at the end of the frame
    bool swapped = false;    // a new scene was swapped in during this frame
};

class SwitchFrames {
public:
    // Frames from the swap on that belong to a change: three seconds at 60 frames a second,
    // the fade from black, a level's title fade and the first moments of play.
    static constexpr long kSettleFrames = 180;

    struct Change {
        int fromScene = -1;  // -1 for the run's first scene
        int scene = -1;
        long firstFrame = 0;   // its first frame (the load's first, or the swap's)
        long swapFrame = -1;   // the frame in which the new scene came in and was first shown
        long frames = 0;       // frames seen
        float longestMs = 0.0f;
        long longestFrame = -1;  // absolute frame number
        // Made while rendering the new scene, from its first presented frame on.
        int spriteTexturesAfter = 0;
        int textLinesAfter = 0;
        bool settled = false;  // all its frames were seen (the run did not end first)
    };

    void keepLog(bool keep);
    void add(const FrameSample& s);
    const std::vector<Change>& changes() const { return changes_; }
    // The frames kept with keepLog(true), tab-separated with a header line.
    bool writeLog(const std::string& path, std::string& error) const;

private:
    std::vector<Change> changes_;
    bool open_ = false;
    int lastScene_ = -1;
    bool keep_ = false;
    std::vector<FrameSample> log_;
};

}  // namespace app
