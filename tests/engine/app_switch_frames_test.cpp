// The report's frames around scene changes: which frames belong to a change, its longest frame,
// and what the renderer made once the new scene showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/SwitchFrames.h"
#include "support/scratch_dir.h"

namespace {

using app::FrameSample;
using app::SwitchFrames;

// One run of frames: scene index, time, loading, swapped, sprite textures made.
struct F {
    // Only scene and time are required, so an ordinary frame is written {0, 6.0f}.
    int scene;
    float ms;
    bool loading = false;
    bool swapped = false;
    int textures = 0;
};

// Feeds the frames in order, numbered from 0, then adds settleFill quiet 5 ms frames in the last
// frame's scene. The list must not be empty when settleFill is above 0, because back() is read for
// that scene.
SwitchFrames play(const std::vector<F>& frames, long settleFill = 0) {
    SwitchFrames s;
    long n = 0;
    auto add = [&](const F& f) {
        FrameSample x;
        x.frame = n++;
        x.scene = f.scene;
        x.wholeMs = f.ms;
        x.loading = f.loading;
        x.swapped = f.swapped;
        x.spriteTextures = f.textures;
        s.add(x);
    };
    for (const F& f : frames) add(f);
    for (long i = 0; i < settleFill; ++i) add({frames.back().scene, 5.0f});
    return s;
}

// The numbers expected below follow from the order of the frames: 0 to 201 show scene 0, 202 to
// 204 load, 205 swaps and 206 is the new scene's second frame.
TEST(SwitchFrames, AChangeRunsFromItsLoadToItsSettlingAndKeepsItsLongestFrame) {
    // The first scene, then a load of three frames, the swap, and the new scene's frames.
    std::vector<F> frames = {{0, 30.0f}, {0, 8.0f, false, false, 2}};
    // With the two frames above, scene 0 lasts 202 frames, which has to be enough for its own
    // change to settle before the load begins.
    for (int i = 0; i < 200; ++i) frames.push_back({0, 6.0f});
    frames.push_back({0, 9.0f, true});
    frames.push_back({0, 25.0f, true});  // the longest of the change, before the swap
    frames.push_back({0, 7.0f, true});
    frames.push_back({1, 12.0f, false, true, 1});
    frames.push_back({1, 6.0f, false, false, 3});
    const SwitchFrames s = play(frames, SwitchFrames::kSettleFrames);
    ASSERT_EQ(s.changes().size(), 2u);
    const auto& first = s.changes()[0];
    // No scene came before the first one, which is reported as -1.
    EXPECT_EQ(first.fromScene, -1);
    EXPECT_EQ(first.scene, 0);
    // Frame 0 opens a change although its swapped flag is not set.
    EXPECT_EQ(first.swapFrame, 0);
    EXPECT_EQ(first.frames, SwitchFrames::kSettleFrames);
    EXPECT_EQ(first.longestFrame, 0);
    EXPECT_FLOAT_EQ(first.longestMs, 30.0f);
    EXPECT_EQ(first.spriteTexturesAfter, 2);
    EXPECT_TRUE(first.settled);
    const auto& change = s.changes()[1];
    EXPECT_EQ(change.fromScene, 0);
    EXPECT_EQ(change.scene, 1);
    EXPECT_EQ(change.firstFrame, 202);
    EXPECT_EQ(change.swapFrame, 205);
    EXPECT_EQ(change.longestFrame, 203);
    EXPECT_FLOAT_EQ(change.longestMs, 25.0f);
    // One texture on the swap's frame and three on the next.
    EXPECT_EQ(change.spriteTexturesAfter, 4) << "counted from the swap's frame on";
    // The settling count starts at the swap's frame, so the three loading frames come on top of
    // it.
    EXPECT_EQ(change.frames, 3 + SwitchFrames::kSettleFrames);
    EXPECT_TRUE(change.settled);
}

TEST(SwitchFrames, ALoadThatNeverSwapsIsNoChangeAndAChangeCutShortIsNotSettled) {
    // These are frames 0 to 199; the failed load takes 200 and 201, and frame 202 is back to
    // normal with no swap.
    std::vector<F> frames(200, F{0, 5.0f});
    frames.push_back({0, 40.0f, true});
    frames.push_back({0, 40.0f, true});
    frames.push_back({0, 5.0f});  // the load failed
    frames.push_back({3, 9.0f, false, true});  // a scene loaded at once
    frames.push_back({3, 9.0f});
    frames.push_back({4, 9.0f, false, true});  // and another, before the first settled
    const SwitchFrames s = play(frames);
    // The first scene's appearance counts as a change, followed by those to scenes 3 and 4.
    ASSERT_EQ(s.changes().size(), 3u);
    EXPECT_EQ(s.changes()[1].fromScene, 0);
    EXPECT_EQ(s.changes()[1].scene, 3);
    EXPECT_EQ(s.changes()[1].firstFrame, 203) << "the failed load's frames are not its own";
    // Frames 203 and 204; the swap on frame 205 ends this change and opens the next.
    EXPECT_EQ(s.changes()[1].frames, 2);
    EXPECT_FALSE(s.changes()[1].settled);
    EXPECT_EQ(s.changes()[2].fromScene, 3);
    EXPECT_EQ(s.changes()[2].scene, 4);
    EXPECT_FALSE(s.changes()[2].settled) << "the run ended first";
}

TEST(SwitchFrames, TheLogHasEveryFrame) {
    testsupport::ScratchDir dir{"ds-switch-frames"};
    SwitchFrames s;
    s.keepLog(true);
    for (long i = 0; i < 3; ++i) {
        FrameSample x;
        x.frame = i;
        x.scene = 2;
        x.wholeMs = 10.0f + static_cast<float>(i);
        // Only the middle frame is a swap, so its row can be told from the others by the last
        // column.
        x.swapped = i == 1;
        s.add(x);
    }
    const std::string path = (dir.path() / "frames.tsv").string();
    std::string error;
    ASSERT_TRUE(s.writeLog(path, error)) << error;
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // A header line and one row for each of the three frames.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("frame\tscene\twholeMs", 0), 0u);
    // Row 2 is frame 1 because the header is row 0; its time is 10 + 1, written with three
    // decimals. Calling rfind with position 0 matches only at the start of the line.
    EXPECT_EQ(lines[2].rfind("1\t2\t11.000\t", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 2), "\t1") << "the swap's frame is marked";
    // The folders on this path do not exist, so writing must report failure instead of creating
    // them.
    EXPECT_FALSE(s.writeLog((dir.path() / "no" / "such" / "folder.tsv").string(), error));
}

}  // namespace
