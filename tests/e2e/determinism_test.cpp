// A recorded input replays the same run: the final state hash of a scripted run equals the hash
// of a second run driven by the recording the first one wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/App.h"
#include "app/StateHash.h"
#include "engine/core/Log.h"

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

}  // namespace
