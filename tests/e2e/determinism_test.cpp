// A recorded input replays the same run: the final state hash of a scripted run equals the hash
// of a second run driven by the recording the first one wrote. Checked on the demo scene and on
// a whole steered run of Level 1 (death, revive, win and the load of Level 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/App.h"
#include "app/StateHash.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"

namespace fs = std::filesystem;

namespace {

uint64_t runOnce(const fs::path& dir, const std::string& input, const std::string& record, long frames) {
    app::Options o;
    o.headless = true;
    o.demo = true;
    o.frames = frames;
    o.seed = 7;
    o.dataDir = dir.string();
    o.inputScript = input;
    o.recordFile = record;
    app::App a(o);
    std::string error;
    EXPECT_TRUE(a.start(error)) << error;
    while (a.step()) {
    }
    return app::stateHash(a.engine().world(), &a.engine().prefs());
}

TEST(Determinism, ReplayingARecordingGivesTheSameFinalState) {
    eng::setLogToStderr(false);
    const fs::path dir = fs::temp_directory_path() / ("ds-determinism-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "in.txt";
    {
        std::ofstream out(script);
        out << "screen 540 960\n0 0 270 480\n30 1 100 700\n90 0 100 700\n120 1 450 300\n200 0 450 300\nend 300\n";
    }
    const fs::path rec = dir / "rec.txt";
    const uint64_t first = runOnce(dir / "a", script.string(), rec.string(), 300);
    const uint64_t replay = runOnce(dir / "b", rec.string(), "", 300);
    const uint64_t again = runOnce(dir / "c", script.string(), "", 300);
    EXPECT_EQ(first, replay);
    EXPECT_EQ(first, again);
    // A different seed or input changes the state: the hash is not a constant.
    const fs::path other = dir / "other.txt";
    {
        std::ofstream out(other);
        out << "screen 540 960\n0 0 270 480\nend 10\n";
    }
    EXPECT_NE(first, runOnce(dir / "d", other.string(), "", 10));
    fs::remove_all(dir);
}

struct Level1Run {
    uint64_t hash = 0;
    long frames = 0;
};

Level1Run runLevel1(const fs::path& dir, const std::string& input, const std::string& record,
                    std::optional<long> frames = std::nullopt) {
    app::Options o;
    o.frames = frames;
    o.headless = true;
    o.scene = 1;
    o.seed = 1;
    o.dataDir = dir.string();
    o.inputScript = input;
    o.recordFile = record;
    app::App a(o);
    std::string error;
    EXPECT_TRUE(a.start(error)) << error;
    if (!error.empty()) return {};
    while (a.step()) {
    }
    return {app::stateHash(a.engine().world(), &a.engine().prefs()), a.framesRun()};
}

TEST(Determinism, ASteeredLevelRunReplaysFromItsRecording) {
    eng::setLogToStderr(false);
    const fs::path dir = fs::temp_directory_path() / ("ds-determinism-level-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = std::string(DS_TEST_DATA) + "/e2e/level1_die_revive_win.txt";
    eng::InputScript steered;
    std::string error;
    ASSERT_TRUE(eng::InputScript::load(script, steered, error)) << error;

    const fs::path rec = dir / "rec.txt";
    const Level1Run first = runLevel1(dir / "a", script, rec.string());
    const Level1Run replay = runLevel1(dir / "b", rec.string(), "");
    EXPECT_EQ(first.frames, steered.length());
    EXPECT_EQ(replay.frames, first.frames);
    EXPECT_EQ(first.hash, replay.hash);
    // Mid-level too, while the ball is steered among the platforms, coins and the spike strip
    // (the end state is Level 2 just loaded).
    const Level1Run midScript = runLevel1(dir / "d", script, "", 2000);
    const Level1Run midReplay = runLevel1(dir / "e", rec.string(), "", 2000);
    EXPECT_EQ(midScript.frames, 2000);
    EXPECT_EQ(midScript.hash, midReplay.hash);
    EXPECT_NE(midScript.hash, first.hash);

    // The same run steered the other way (every x mirrored about the middle of the screen),
    // for just as many frames, ends in another state.
    eng::InputScript mirrored = steered;
    for (auto& r : mirrored.records) r.state.pointer.x = mirrored.screenSize.x - r.state.pointer.x;
    const fs::path other = dir / "mirrored.txt";
    ASSERT_TRUE(mirrored.save(other.string(), error)) << error;
    const Level1Run different = runLevel1(dir / "c", other.string(), "");
    EXPECT_EQ(different.frames, first.frames);
    EXPECT_NE(different.hash, first.hash);
    fs::remove_all(dir);
}

}  // namespace
