// The report's start and scene-change timings: present, in order, and zero or null when the
// run did not do the thing they time.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/App.h"
#include "engine/core/Log.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kDieReviveWin = std::string(DS_TEST_DATA) + "/e2e/level1_die_revive_win.txt";

class ReportTiming : public ::testing::Test {
protected:
    // The stderr switch is not tied to the fixture, so TearDown turns it back on for whatever test
    // runs next in the same program.
    void SetUp() override {
        eng::setLogToStderr(false);
    }
    void TearDown() override {
        eng::setLogToStderr(true);
    }
    // Takes the options by value, so the overrides made here never reach the caller, who can
    // change one field and run again. Two runs in one test share a data folder, so the second
    // starts on what the first left there. The checks are EXPECT because gtest's fatal assertions
    // need a function returning void; a failed start therefore still goes on to run and parse.
    nlohmann::json run(app::Options o) {
        o.headless = true;
        o.dataDir = dir.string();
        app::App a(o);
        std::string error;
        EXPECT_TRUE(a.start(error)) << error;
        EXPECT_EQ(a.run(), 0);
        return nlohmann::json::parse(a.reportJson());
    }
    testsupport::ScratchDir scratch_{"ds-report-timing"};
    // Must stay below scratch_: members are initialised in declaration order, and this one reads
    // the other's path.
    fs::path dir = scratch_.path();
};

TEST_F(ReportTiming, ALevelWonIntoTheNextTimesTheStartAndTheSwitch) {
    app::Options o;
    o.scene = 1;
    o.seed = 1;
    o.inputScript = kDieReviveWin;
    const auto j = run(o);
    ASSERT_EQ(j["sceneName"], "Level 2") << "the script should end in the next level";
    const double startup = j["startupMs"].get<double>();
    const double first = j["firstSceneMs"].get<double>();
    const double change = j["sceneSwitchMs"].get<double>();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(startup, first) << "the start includes building the first scene";
    EXPECT_GT(change, 0.0);
    EXPECT_LT(change, 10000.0);
    EXPECT_GE(j["wholeFrameTime"]["maxMs"].get<double>(), j["frameTime"]["maxMs"].get<double>());
    // Frame by frame: the level's start, then the change to the next level from the first
    // frame of its load behind the loading screen.
    const auto& changes = j["sceneChanges"];
    // Fatal, because indexing a const json array past its end is undefined.
    ASSERT_EQ(changes.size(), 2u) << changes.dump();
    EXPECT_TRUE(changes[0]["from"].is_null());
    EXPECT_EQ(changes[0]["to"], 1);
    EXPECT_EQ(changes[1]["from"], 1);
    EXPECT_EQ(changes[1]["to"], 2);
    EXPECT_LT(changes[1]["firstFrame"].get<long>(), changes[1]["swapFrame"].get<long>());
    EXPECT_GE(changes[1]["longestFrame"].get<long>(), changes[1]["firstFrame"].get<long>());
    // The slack is a thousandth of a millisecond, so a tiny difference between the two reported
    // figures does not fail the test.
    EXPECT_LE(changes[1]["longestFrameMs"].get<double>(), j["wholeFrameTime"]["maxMs"].get<double>() + 1e-3);
    EXPECT_GT(changes[1]["longestFrameMs"].get<double>(), 0.0);
    EXPECT_GE(j["wholeFrameTime"]["meanMs"].get<double>(), j["frameTime"]["meanMs"].get<double>());
}

TEST_F(ReportTiming, ARunThatStaysInItsSceneHasNoSwitchAndNoFramesNoStart) {
    app::Options o;
    o.scene = 1;
    o.frames = 30;
    auto j = run(o);
    EXPECT_EQ(j["sceneName"], "Level 1");
    EXPECT_EQ(j["sceneSwitchMs"].get<double>(), 0.0);
    EXPECT_GT(j["startupMs"].get<double>(), 0.0);

    o.frames = 0;
    j = run(o);
    EXPECT_TRUE(j["startupMs"].is_null()) << "no frame ran, so there is no first frame to time";
    // The first scene is built by the start itself, so it has a time even with no frames.
    EXPECT_GT(j["firstSceneMs"].get<double>(), 0.0);
}

TEST_F(ReportTiming, SettledFramesStartAfterTheFirstTwoSeconds) {
    app::Options o;
    o.scene = 1;
    // Exactly the two seconds at 60 frames each; with no settled frame the maximum is 0, not null.
    o.frames = 120;
    auto j = run(o);
    EXPECT_EQ(j["settledFrameTime"]["maxMs"].get<double>(), 0.0) << "all 120 frames are the start";
    EXPECT_GT(j["wholeFrameTime"]["maxMs"].get<double>(), 0.0);

    o.frames = 121;
    j = run(o);
    const double settled = j["settledFrameTime"]["maxMs"].get<double>();
    EXPECT_GT(settled, 0.0) << "the 121st frame is settled";
    // 121 - 120 leaves a single sample, whose mean and maximum are the same number, so exact
    // equality holds.
    EXPECT_EQ(j["settledFrameTime"]["meanMs"].get<double>(), settled) << "one frame only";
    EXPECT_LE(settled, j["wholeFrameTime"]["maxMs"].get<double>());
}

}  // namespace
