// The pause of a real level, driven as a player would through the program: Escape opens the
// pause panel, Escape again resumes, and the run goes on exactly where it stopped; the panel's
// Menu button goes back to the menu through the loading routine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class LevelPauseRun : public ::testing::Test {
protected:
    // Runs level `scene` headless on the script's text; the report, or null on failure.
    nlohmann::json run(int scene, const std::string& name, const std::string& script,
                       const std::string& screen = "540x960") {
        const fs::path dir = scratch_.path() / name;
        fs::create_directories(dir);
        std::ofstream(dir / "in.txt") << script;
        const e2e::GameRun r = e2e::runGame({"--headless", "--scene", std::to_string(scene), "--seed", "7",
                                             "--data-dir", dir.string(), "--input", (dir / "in.txt").string(),
                                             "--report", (dir / "r.json").string(), "--screen", screen});
        EXPECT_EQ(r.code, 0) << r.output;
        std::ifstream in(dir / "r.json");
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
    testsupport::ScratchDir scratch_{"ds-pause"};
};

// A finger steers to the middle gap from frame 60 on; Escape at 150 pauses for 150 frames, Escape at 300
// resumes. Game time ran for 210 frames: the run must end as one of 210 frames without a pause.
TEST_F(LevelPauseRun, EscapePausesAndEscapeResumesExactlyWhereTheRunStopped) {
    const std::string steer = "screen 540 960\n0 0 270 480\n60 1 270 300\n";
    const nlohmann::json paused = run(3, "paused", steer + "150 1 270 300 Escape\n300 1 270 300 Escape\nend 360\n");
    const nlohmann::json plain = run(3, "plain", steer + "end 210\n");
    ASSERT_TRUE(paused.is_object() && plain.is_object());
    ASSERT_TRUE(paused.contains("ball")) << paused.dump();
    EXPECT_TRUE(paused["playerFall"].get<bool>()) << "the test must cover a moving world";
    for (const char* k : {"x", "y", "vx", "vy"}) EXPECT_EQ(paused["ball"][k], plain["ball"][k]) << k;
    EXPECT_EQ(paused["distance"], plain["distance"]);
    EXPECT_EQ(paused["score"], plain["score"]);
    EXPECT_EQ(paused["finishY"], plain["finishY"]) << "the world scrolled as far";
    EXPECT_EQ(paused["frames"].get<long>(), 360);
}

// While paused the world holds: the same run reported in the middle of the pause and at its end.
TEST_F(LevelPauseRun, ThePausedWorldHoldsAndMenuLeavesThroughTheLoadingScreen) {
    const std::string start = "screen 540 960\n0 0 270 480\n60 1 270 300\n150 1 270 300 Escape\n151 0 270 300\n";
    const nlohmann::json early = run(3, "early", start + "end 200\n");
    const nlohmann::json late = run(3, "late", start + "end 400\n");
    ASSERT_TRUE(early.contains("ball") && late.contains("ball"));
    EXPECT_EQ(early["ball"], late["ball"]);
    EXPECT_EQ(early["distance"], late["distance"]);
    EXPECT_EQ(early["finishY"], late["finishY"]);

    // The panel's Menu button (canvas 1080 wide at half scale: 120 units below the middle).
    const nlohmann::json menu = run(3, "menu", start + "200 1 270 420\n203 0 270 420\nend 420\n");
    ASSERT_TRUE(menu.is_object());
    EXPECT_EQ(menu["sceneIndex"], 0) << menu.dump();
    EXPECT_EQ(menu["sceneName"], "Menu");
}

// Left on the keyboard pulls exactly as a finger held at the play column's left edge: the same
// run, at a phone's shape and in the column of a wide window. Enter presses the pause panel's
// main button (Resume).
TEST_F(LevelPauseRun, KeyboardSteeringPullsAsAFingerAtTheColumnsEdgeAndEnterResumes) {
    struct Case {
        const char* screen;
        const char* header;
        const char* edge;  // the column's left edge, pixels
    };
    for (const Case& c : {Case{"540x960", "screen 540 960\n", "0"}, Case{"1920x1080", "screen 1920 1080\n", "656.25"}}) {
        SCOPED_TRACE(c.screen);
        const std::string start = std::string(c.header) + "0 0 0 0\n";
        const nlohmann::json finger =
            run(3, std::string("finger") + c.screen, start + "60 1 " + c.edge + " 500\nend 400\n", c.screen);
        const nlohmann::json keys = run(3, std::string("keys") + c.screen, start + "60 0 0 0 steer=-1\nend 400\n", c.screen);
        ASSERT_TRUE(finger.contains("ball") && keys.contains("ball"));
        EXPECT_LT(keys["ball"]["x"].get<double>(), 0.0) << "the ball went left";
        EXPECT_EQ(keys["ball"], finger["ball"]);
        EXPECT_EQ(keys["distance"], finger["distance"]);
    }
    // Escape pauses, Enter resumes: the same run as one that never paused.
    const std::string s = "screen 540 960\n0 0 0 0\n60 0 0 0 steer=-1\n";
    const nlohmann::json resumed = run(3, "enter", s + "100 0 0 0 steer=-1 Escape\n150 0 0 0 steer=-1 Enter\nend 450\n");
    const nlohmann::json plain = run(3, "noenter", s + "end 400\n");
    ASSERT_TRUE(resumed.contains("ball"));
    EXPECT_EQ(resumed["ball"], plain["ball"]);
}

}  // namespace
