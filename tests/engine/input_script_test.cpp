// Pins the input script format (parsing, errors with line numbers, writing back), replay through
// Input frame by frame, and recording a live session into the same format.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/ScriptedInputBackend.h"

namespace {

using eng::InputFrame;
using eng::InputScript;
using eng::Key;
using eng::Vec2;

// The five data lines become records 0 to 4 at frames 0, 3, 5, 6 and 8, and "end 10" makes frame 9
// the last one. The parse test indexes these records and the replay test spells out their effect
// frame by frame, so a changed line here needs matching changes in both.
constexpr const char* kScript = R"(# a short session
screen 1080 1920

0 0 540 960
3 1 800 400   # finger down
5 1 820.5 380
6 0 820.5 380 Escape
8 0 820.5 380 Space F3
end 10
)";

// The steer field is left at its default, so states built here equal parsed ones only for records
// without a steer word.
InputFrame frameOf(int touches, Vec2 p, uint32_t keys = 0) {
    InputFrame f;
    f.touches = touches;
    f.pointer = p;
    f.keysPressed = keys;
    return f;
}

// A key's enum value is its bit number in keysPressed. The mask has 32 bits, so the shift is
// defined only for values below 32.
uint32_t bit(Key k) { return 1u << static_cast<unsigned>(k); }

TEST(InputScriptTest, ParsesHeaderRecordsKeysAndEnd) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse(kScript, "run.txt", s, error)) << error;
    EXPECT_EQ(s.screenSize, (Vec2{1080, 1920}));
    ASSERT_EQ(s.records.size(), 5u);
    // Index 2 is the line "5 1 820.5 380". The value 820.5 is exact in a float, so plain equality
    // works on it.
    EXPECT_EQ(s.records[2].frame, 5);
    EXPECT_EQ(s.records[2].state, frameOf(1, {820.5f, 380}));
    EXPECT_EQ(s.records[4].state.keysPressed, bit(Key::Space) | bit(Key::F3));
    EXPECT_EQ(s.length(), 10);

    // A record holds until the next one; keys belong to their own frame only.
    EXPECT_EQ(s.stateAt(2), frameOf(0, {540, 960}));
    // Frame 4 has no record of its own and takes the state of the one at frame 3.
    EXPECT_EQ(s.stateAt(4), frameOf(1, {800, 400}));
    EXPECT_EQ(s.stateAt(6), frameOf(0, {820.5f, 380}, bit(Key::Escape)));
    // Frame 7 keeps the position from frame 6 but not its Escape, otherwise one key press would
    // repeat until the next record.
    EXPECT_EQ(s.stateAt(7), frameOf(0, {820.5f, 380}));
    EXPECT_EQ(s.stateAt(9), frameOf(0, {820.5f, 380}));

    // Windows line ends and no final newline read the same.
    std::string crlf = "screen 10 20\r\n0 1 2 3\r\n4 0 2 3";
    ASSERT_TRUE(InputScript::parse(crlf, "crlf.txt", s, error)) << error;
    EXPECT_EQ(s.records.size(), 2u);
    // Without an "end" line the length is the last record's frame plus one, here 4 + 1. The script
    // object still held the first parse, so the count of two also shows that a parse replaces the
    // old records.
    EXPECT_EQ(s.length(), 5);
}

TEST(InputScriptTest, WritesTextThatParsesBackTheSame) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse(kScript, "run.txt", s, error)) << error;
    // Neither 0.1 nor 1234.567 is exact in a float, so the comparison below holds only if toText
    // writes enough digits to restore the same value. Frame 9 is after the last record at 8 and
    // before end 10, which keeps the script valid.
    s.records.push_back({9, frameOf(2, {0.1f, 1234.567f})});
    InputScript again;
    ASSERT_TRUE(InputScript::parse(s.toText(), "again.txt", again, error)) << error << "\n" << s.toText();
    EXPECT_EQ(again.screenSize, s.screenSize);
    // Compared directly because length() could hide a lost "end" line: with the last record at
    // frame 9 the length would be 10 either way.
    EXPECT_EQ(again.endFrame, s.endFrame);
    ASSERT_EQ(again.records.size(), s.records.size());
    for (size_t i = 0; i < s.records.size(); ++i) {
        EXPECT_EQ(again.records[i].frame, s.records[i].frame);
        EXPECT_EQ(again.records[i].state, s.records[i].state) << "record " << i;
    }
}

struct BadCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* where;  // "file:line:" expected at the start
    const char* what;   // part of the message
};

class InputScriptErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(InputScriptErrorTest, MalformedLineIsReportedWithItsLineAndNothingIsKept) {
    const BadCase& c = GetParam();
    InputScript s;
    // A marker that none of the texts contains. Many cases have a valid "screen 10 10" before the
    // faulty line, so a parser that stored the header at once would overwrite it and fail the last
    // check.
    s.screenSize = {7, 7};
    std::string error;
    EXPECT_FALSE(InputScript::parse(c.text, "bad.txt", s, error));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the place.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
    EXPECT_EQ(s.screenSize, (Vec2{7, 7}));  // the output is left as it was
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrorTest,
    ::testing::Values(BadCase{"NoHeader", "0 1 2 3\n", "bad.txt:1:", "screen"},
                      BadCase{"EmptyFile", "# nothing\n", "bad.txt:", "screen"},
                      BadCase{"BadScreen", "screen 100\n", "bad.txt:1:", "screen <width> <height>"},
                      BadCase{"NegativeScreen", "screen -5 10\n", "bad.txt:1:", "screen <width> <height>"},
                      BadCase{"TooFewFields", "screen 10 10\n0 1 2\n", "bad.txt:2:", "<frame> <touches> <x> <y>"},
                      BadCase{"WordForTouches", "screen 10 10\n\n# c\n4 one 2 3\n", "bad.txt:4:", "touch count 'one'"},
                      BadCase{"NegativeTouches", "screen 10 10\n4 -1 2 3\n", "bad.txt:2:", "touch count"},
                      BadCase{"BadX", "screen 10 10\n4 1 2,5 3\n", "bad.txt:2:", "pointer position"},
                      BadCase{"BadFrame", "screen 10 10\nx 1 2 3\n", "bad.txt:2:", "frame number 'x'"},
                      BadCase{"FrameGoesBack", "screen 10 10\n5 1 2 3\n5 0 2 3\n", "bad.txt:3:", "does not come after"},
                      BadCase{"UnknownKey", "screen 10 10\n5 1 2 3 Tab\n", "bad.txt:2:", "unknown key 'Tab'"},
                      BadCase{"EndTooEarly", "screen 10 10\n5 1 2 3\nend 5\n", "bad.txt:3:", "end 5"},
                      BadCase{"AfterEnd", "screen 10 10\nend 5\n6 1 2 3\n", "bad.txt:3:", "follow"},
                      BadCase{"TwoScreens", "screen 10 10\nscreen 10 10\n", "bad.txt:2:", "twice"},
                      // A frame past the limit would overflow the script's length.
                      BadCase{"LargestFrame", "screen 10 10\n9223372036854775807 1 2 3\n", "bad.txt:2:",
                              "frame number '9223372036854775807' (0 to 999999999999)"},
                      BadCase{"LargestEnd", "screen 10 10\nend 9223372036854775807\n", "bad.txt:2:",
                              "expected 'end <frame count>' (0 to 1000000000000)"},
                      // What is quoted is escaped: no terminal control reaches the log.
                      BadCase{"ControlBytesInAKey", "screen 10 10\n5 1 2 3 \x1b[2J\n", "bad.txt:2:",
                              "unknown key '\\x1b[2J'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputScriptTest, AHugeNumberIsNotEchoedWhole) {
    // 1 << 20 is 1048576 digits, the count the message must give in place of the number itself.
    const std::string text = "screen 10 10\n" + std::string(1 << 20, '7') + " 1 2 3\n";
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::parse(text, "big.txt", s, error));
    // The failure output is cut to 200 characters so that a number echoed whole would not flood
    // the log from here.
    EXPECT_EQ(error.rfind("big.txt:2: bad frame number '7777", 0), 0u) << error.substr(0, 200);
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("(1048576 characters)"), std::string::npos) << error;
}

TEST(InputScriptTest, LoadReportsAMissingFile) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::load("/nonexistent/dir/input.txt", s, error));
    EXPECT_NE(error.find("/nonexistent/dir/input.txt"), std::string::npos) << error;
}

TEST(InputReplayTest, InputYieldsTheScriptFrameByFrame) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse(kScript, "run.txt", s, error)) << error;
    eng::ScriptedInputBackend backend(s);
    // Input keeps a pointer to the backend, so the backend is declared first and outlives it.
    eng::Input input(&backend);
    eng::World world;
    // Installing registers the input as a service and ties it to the world's frames: the loop
    // below calls only world.frame, and the input moves on with it.
    input.install(world);
    ASSERT_EQ(world.service<eng::Input>(), &input);

    // One row is one world frame, and its index is the script's frame number.
    struct Expect {
        int touches;
        bool down, up;
        Vec2 pos, delta;
        bool escape;
    };
    // The delta is the move since the frame before: at frame 3 it is 800 - 540 = 260 and 400 - 960
    // = -560. Frame 0 has no frame before it, so its delta is zero although the pointer starts at
    // (540, 960). Down is true only where touches go from 0 to 1, up only where they return to 0.
    const std::vector<Expect> frames = {
        {0, false, false, {540, 960}, {0, 0}, false},     // 0
        {0, false, false, {540, 960}, {0, 0}, false},     // 1
        {0, false, false, {540, 960}, {0, 0}, false},     // 2
        {1, true, false, {800, 400}, {260, -560}, false},  // 3
        {1, false, false, {800, 400}, {0, 0}, false},     // 4
        {1, false, false, {820.5f, 380}, {20.5f, -20}, false},  // 5
        {0, false, true, {820.5f, 380}, {0, 0}, true},    // 6
        {0, false, false, {820.5f, 380}, {0, 0}, false},  // 7
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        world.frame(1.0f / 60.0f);
        const Expect& e = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(input.touchCount(), e.touches);
        EXPECT_EQ(input.pointerHeld(), e.touches > 0);
        EXPECT_EQ(input.pointerDown(), e.down);
        EXPECT_EQ(input.pointerUp(), e.up);
        EXPECT_EQ(input.pointerPosition(), e.pos);
        EXPECT_EQ(input.pointerDelta(), e.delta);
        EXPECT_EQ(input.keyPressed(Key::Escape), e.escape);
        EXPECT_FALSE(input.keyPressed(Key::Space));
    }
    // The press position stays where the finger went down at frame 3, although the pointer has
    // since moved to (820.5, 380) and been released.
    EXPECT_EQ(input.pressPosition(), (Vec2{800, 400}));
    // Eight of the ten frames, 0 to 7, have been played.
    EXPECT_FALSE(backend.finished());
    world.frame(1.0f / 60.0f);  // frame 8
    EXPECT_TRUE(input.keyPressed(Key::Space));
    EXPECT_TRUE(input.keyPressed(Key::F3));
    world.frame(1.0f / 60.0f);  // frame 9, the last
    // The backend counts as finished once frame 9 has been handed out, without a further poll.
    EXPECT_TRUE(backend.finished());
    EXPECT_EQ(input.frameCount(), 10);
}

TEST(InputReplayTest, PositionsScaleToADifferentScreen) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::parse("screen 1080 1920\n0 1 540 480\n", "s.txt", s, error)) << error;
    eng::ScriptedInputBackend backend(s);
    backend.setScreenSize({540, 960});
    InputFrame f;
    backend.poll(f);
    // Each axis scales by the new size over the recorded one: 540 * 540 / 1080 = 270 and 480 * 960
    // / 1920 = 240.
    EXPECT_EQ(f.pointer, (Vec2{270, 240}));
    EXPECT_EQ(f.touches, 1);
}

// Plays a fixed list of frames, as live input would arrive.
class ListBackend : public eng::InputBackend {
public:
    explicit ListBackend(std::vector<InputFrame> frames) : frames_(std::move(frames)) {}
    // Each poll uses up one frame. Once the list is spent it returns default frames, so further
    // polls stay within bounds.
    void poll(InputFrame& out) override { out = next_ < frames_.size() ? frames_[next_++] : InputFrame{}; }

private:
    std::vector<InputFrame> frames_;
    size_t next_ = 0;
};

TEST(InputRecorderTest, RecordingReplaysTheSameFrames) {
    std::vector<InputFrame> live;
    for (int i = 0; i < 40; ++i) {
        InputFrame f;
        // Touches are 0 up to frame 4, 1 from 5 to 19, 2 from 20 to 23 and 0 again from 24, which
        // covers a press, a second finger and a release.
        f.touches = (i >= 5 && i < 20) ? 1 : (i >= 20 && i < 24 ? 2 : 0);
        // The pointer moves only in frames 8 to 14, from x = 126 to 145.5, and jumps back to 100
        // at frame 15.
        f.pointer = {100.0f + (i >= 8 && i < 15 ? static_cast<float>(i) * 3.25f : 0.0f), 700.0f};
        if (i == 30) f.pressKey(Key::Escape);
        // Frames 30 and 31 are identical. A recorder that skipped each frame equal to the one
        // before would lose this second press, because keys do not carry over in a script.
        if (i == 31) f.pressKey(Key::Escape);  // pressed again in the next frame
        live.push_back(f);
    }
    const std::string path = ::testing::TempDir() + "input_recording_test.txt";
    std::vector<InputFrame> seen;
    {
        ListBackend backend(live);
        eng::InputRecorder recorder({1080, 1920});
        std::string error;
        ASSERT_TRUE(recorder.open(path, error)) << error;
        eng::Input input(&backend);
        // The recorder is declared before the input that points to it, so it is destroyed after
        // it.
        input.setRecorder(&recorder);
        for (size_t i = 0; i < live.size(); ++i) {
            input.update();
            seen.push_back(input.frame());
        }
        // Must come before the file is loaded below. The last change is at frame 31, so the idle
        // frames up to 39 survive only if the script also keeps its full length.
        recorder.finish();
        // Only changes are written: far fewer lines than frames.
        EXPECT_LT(recorder.script().records.size(), 20u);
    }
    // Shows that Input hands the frames on unchanged, so the replay can be compared with the live
    // list itself.
    ASSERT_EQ(seen, live);

    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::load(path, script, error)) << error;
    EXPECT_EQ(script.screenSize, (Vec2{1080, 1920}));
    EXPECT_EQ(script.length(), 40);
    eng::ScriptedInputBackend replay(script);
    eng::Input input(&replay);
    for (size_t i = 0; i < live.size(); ++i) {
        input.update();
        EXPECT_EQ(input.frame(), live[i]) << "frame " << i;
    }
    EXPECT_TRUE(replay.finished());
    std::remove(path.c_str());
}

TEST(InputRecorderTest, UnwritablePathIsAClearError) {
    eng::InputRecorder recorder({10, 10});
    std::string error;
    EXPECT_FALSE(recorder.open("/nonexistent/dir/rec.txt", error));
    EXPECT_NE(error.find("/nonexistent/dir/rec.txt"), std::string::npos);
    recorder.record(InputFrame{});  // still records in memory
    EXPECT_EQ(recorder.frameCount(), 1);
}

// Keyboard and pad steering is held like the pointer and written back as it was read.
TEST(InputScriptSteer, SteeringHoldsUntilTheNextRecordAndRoundTrips) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::parse("screen 10 10\n5 0 1 2 steer=-1 Enter\n9 0 1 2\n12 0 1 2 steer=1\n", "s.txt",
                                   script, error))
        << error;
    ASSERT_EQ(script.records.size(), 3u);
    EXPECT_EQ(script.records[0].state.steer, -1);
    EXPECT_TRUE(script.records[0].state.keyPressed(Key::Enter));
    // A record without a steer word means 0. It does not inherit the -1 from frame 5.
    EXPECT_EQ(script.records[1].state.steer, 0);
    EXPECT_EQ(script.records[2].state.steer, 1);
    // The writer has a fixed order, keys before steer, while the parser also took them the other
    // way round above.
    EXPECT_EQ(eng::formatInputRecord(5, script.records[0].state), "5 0 1 2 Enter steer=-1");
    InputScript again;
    // A formatted record is not a script by itself: the parser needs the screen line first.
    ASSERT_TRUE(InputScript::parse("screen 10 10\n" + eng::formatInputRecord(5, script.records[0].state) + "\n",
                                   "t.txt", again, error))
        << error;
    EXPECT_EQ(again.records[0].state, script.records[0].state);
}

}  // namespace
