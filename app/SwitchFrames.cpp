/*
 * Sorts a stream of frame samples into scene changes as they arrive. For each sample, add() first
 * closes or drops the change in progress, then may open a new one, then counts the frame in
 * whichever is open. While open_ is true the last entry of changes_ is still being filled.
 */
#include "app/SwitchFrames.h"

#include <cstdio>

namespace app {

void SwitchFrames::keepLog(bool keep) {
    keep_ = keep;
    if (keep_) log_.reserve(1 << 14);
}

void SwitchFrames::add(const FrameSample& s) {
    if (keep_) log_.push_back(s);
    if (open_) {
        Change& c = changes_.back();
        // A load that ended without a swap (it failed, or was cancelled by a scene loaded at
        // once, which swaps in this very frame and opens a change of its own below).
        if (c.swapFrame < 0 && !s.loading && !s.swapped) {
            open_ = false;
            changes_.pop_back();
        } else if (c.swapFrame >= 0 && (s.swapped || s.loading)) {
            open_ = false;  // another change began before this one settled
        }
    }
    if (!open_ && (s.frame == 0 || s.loading || s.swapped)) {
        Change c;
        // lastScene_ still holds the previous frame's scene here, so it must be updated only after
        // this.
        c.fromScene = s.frame == 0 ? -1 : lastScene_;
        c.scene = s.scene;
        c.firstFrame = s.frame;
        if (s.frame == 0) c.swapFrame = 0;
        changes_.push_back(c);
        open_ = true;
    }
    lastScene_ = s.scene;
    if (!open_) return;
    Change& c = changes_.back();
    if (s.swapped) {
        c.swapFrame = s.frame;
        c.scene = s.scene;
    }
    ++c.frames;
    // The test for -1 lets the first frame count even if it took 0 ms.
    if (s.wholeMs > c.longestMs || c.longestFrame < 0) {
        c.longestMs = s.wholeMs;
        c.longestFrame = s.frame;
    }
    if (c.swapFrame >= 0) {
        c.spriteTexturesAfter += s.spriteTextures;
        c.textLinesAfter += s.textLines;
        // The swap frame itself counts: a swap in frame 500 settles in frame 679, as 679 - 500 + 1
        // = 180.
        if (s.frame - c.swapFrame + 1 >= kSettleFrames) {
            c.settled = true;
            open_ = false;
        }
    }
}

bool SwitchFrames::writeLog(const std::string& path, std::string& error) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write '" + path + "'";
        return false;
    }
    std::fprintf(f, "frame\tscene\twholeMs\tupdateMs\trenderMs\tspriteTextures\ttextLines\tloading\tswapped\n");
    for (const FrameSample& s : log_) {
        std::fprintf(f, "%ld\t%d\t%.3f\t%.3f\t%.3f\t%d\t%d\t%d\t%d\n", s.frame, s.scene, s.wholeMs, s.updateMs,
                     s.renderMs, s.spriteTextures, s.textLines, s.loading ? 1 : 0, s.swapped ? 1 : 0);
    }
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write '" + path + "' whole";
    return ok;
}

}  // namespace app
