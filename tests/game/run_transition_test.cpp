// The touch after a win: reached level, advert, one load of the next scene (or the menu).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/BuildList.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

class RunTransitionTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
    GameControl& gc() { return *run.level.control; }

    void buildLevel(int index) {
        LevelOptions opt;
        opt.sceneIndex = index;
        opt.sceneName = "Level " + std::to_string(index);
        opt.withFader = true;
        run.buildLevel(opt);
    }
};

TEST_F(RunTransitionTest, NoTouchNoMove) {
    buildLevel(1);
    gc().playerWin(0.0f, 0.0f);
    run.frames(120);
    EXPECT_FALSE(gc().nextLevelLoadStarted());
    EXPECT_FALSE(run.level.loadingScreen->activeSelf());
    EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 1);
}

TEST_F(RunTransitionTest, ATouchBeforeTheWinDoesNothing) {
    buildLevel(1);
    run.touch(1);
    run.frames(30);
    EXPECT_FALSE(gc().nextLevelLoadStarted());
    EXPECT_FALSE(run.prefs.hasKey("ReachedLevel"));
}

TEST_F(RunTransitionTest, ATouchOnTheWinScreenLoadsTheNextLevelOnceWhileHeld) {
    buildLevel(1);
    gc().playerWin(0.0f, 0.0f);
    run.touch(1);
    run.frame();
    EXPECT_TRUE(gc().nextLevelLoadStarted());
    EXPECT_TRUE(run.level.loadingScreen->activeSelf());
    EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 2);
    EXPECT_EQ(run.scenes->pendingLoads(), 1u);
    const size_t adverts = run.ads.shown.size();
    run.frames(20);  // still held
    EXPECT_EQ(run.scenes->pendingLoads(), 1u);
    EXPECT_EQ(run.ads.shown.size(), adverts);
    ASSERT_TRUE(run.frameUntil([&] { return run.world.sceneName() == "Level 2"; }, 200));
    EXPECT_EQ(run.countNamed("Marker Level 2"), 1);
}

TEST_F(RunTransitionTest, AFingerStillDownFromSteeringMustLiftBeforeTheWinScreenTakesATouch) {
    buildLevel(1);
    run.touch(1);
    run.frame();
    gc().playerWin(0.0f, 0.0f);
    run.frames(30);  // the steering finger stays down: the win screen stays
    EXPECT_FALSE(gc().nextLevelLoadStarted());
    EXPECT_TRUE(run.level.winScreen->activeSelf());
    run.touch(0);
    run.frames(5);
    EXPECT_FALSE(gc().nextLevelLoadStarted());
    run.touch(1);
    run.frame();
    EXPECT_TRUE(gc().nextLevelLoadStarted());
    EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 2);
}

TEST_F(RunTransitionTest, ReachedLevelOnlyRises) {
    struct Case {
        int level;
        int stored;  // 0: absent
        int after;
    };
    const Case cases[] = {{1, 0, 2}, {1, 7, 7}, {2, 2, 3}, {2, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " stored " + std::to_string(c.stored));
        run.prefs.deleteAll();
        if (c.stored) run.prefs.setInt("ReachedLevel", c.stored);
        run.release();
        buildLevel(c.level);
        run.frame();  // the last case's finger has lifted before this win
        gc().playerWin(0.0f, 0.0f);
        run.touch(2);
        run.frame();
        EXPECT_EQ(run.prefs.getInt("ReachedLevel", -1), c.after);
    }
}

TEST_F(RunTransitionTest, AfterTheLastLevelTheWayOnIsTheMenu) {
    buildLevel(3);  // the last entry of the test build list
    gc().playerWin(0.0f, 0.0f);
    run.touch(1);
    ASSERT_TRUE(run.frameUntil([&] { return run.world.sceneName() != "Level 3"; }, 300));
    EXPECT_EQ(run.world.sceneName(), "Menu");
    EXPECT_EQ(run.world.sceneIndex(), 0);
    EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 4);
}

// The next level's file went missing or broke after the start-up check: the loading screen says
// so, and the player is taken back to the menu instead of waiting on "Loading (0%)" for ever.
TEST_F(RunTransitionTest, ANextLevelThatCannotBeLoadedSaysSoAndGoesBackToTheMenu) {
    struct Case {
        const char* name;
        const char* file;  // what the build list names as level 2
    };
    const Case cases[] = {
        {"missing", "scenes/not_there.json"},
        {"not a scene", "scenes/build_list.json"},
        {"a folder", "scenes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.scenes->setBuildList(eng::BuildList({{0, "Menu", "scenes/menu.json"},
                                                 {1, "Level 1", "scenes/level_1.json"},
                                                 {2, "Level 2", c.file}}));
        buildLevel(1);
        run.frames(150);
        gc().playerWin(0.0f, 0.0f);
        run.touch(1);
        run.frame();
        run.release();
        bool noticeShown = false;
        const bool backInMenu = run.frameUntil(
            [&] {
                // Once the menu is in, the level's objects are gone: read them only before.
                if (run.world.sceneName() == "Menu") return true;
                const bool shown = run.level.loadingScreen && run.level.loadingScreen->activeInHierarchy() &&
                                   run.level.percentLoaded->text == "Loading failed";
                noticeShown = noticeShown || shown;
                return false;
            },
            600);
        EXPECT_TRUE(noticeShown);
        EXPECT_TRUE(backInMenu) << run.world.sceneName();
        EXPECT_EQ(run.world.sceneIndex(), 0);
        // The win still counted.
        EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 2);
        run.prefs.deleteAll();
    }
}

TEST_F(RunTransitionTest, AboutOneMoveInTwoShowsTheNextLevelAdvert) {
    int adverts = 0;
    const int tries = 40;
    for (int i = 0; i < tries; ++i) {
        run.release();
        buildLevel(1);
        run.frame();  // the last try's finger has lifted before this win
        run.ads.shown.clear();
        gc().playerWin(0.0f, 0.0f);
        run.touch(1);
        run.frame();
        ASSERT_LE(run.ads.shown.size(), 1u);
        if (!run.ads.shown.empty()) {
            EXPECT_EQ(run.ads.shown[0], "gotonextlevel");
            ++adverts;
        }
    }
    EXPECT_GT(adverts, 5);
    EXPECT_LT(adverts, tries - 5);
}

TEST_F(RunTransitionTest, LoadingScreenCountsUpAndAsksForOneFade) {
    buildLevel(1);
    run.frames(150);  // the scene's own fades are over
    run.scenes->setObjectsPerFrame(1);
    gc().returnToMainMenu();
    std::vector<std::string> texts;
    float lastBar = -1.0f;
    bool barFell = false;
    for (int i = 0; i < 200 && run.world.sceneName() == "Level 1"; ++i) {
        const std::string& t = run.level.percentLoaded->text;
        if (texts.empty() || texts.back() != t) texts.push_back(t);
        if (run.level.progressBar->value < lastBar) barFell = true;
        lastBar = run.level.progressBar->value;
        run.frame();
    }
    EXPECT_EQ(run.world.sceneName(), "Menu");
    EXPECT_FALSE(barFell);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Loading (100%)");
    for (const std::string& t : texts) {
        EXPECT_EQ(t.rfind("Loading (", 0), 0u) << t;
        EXPECT_EQ(t.substr(t.size() - 2), "%)") << t;
    }
}

TEST_F(RunTransitionTest, LevelTitleFadesInTheBandsColour) {
    struct Case {
        int index;
        float rgb;
    };
    const Case cases[] = {{1, 1.0f}, {15, 1.0f}, {16, 0.0f}, {30, 0.0f}, {31, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        buildLevel(c.index);
        EXPECT_FALSE(run.level.levelText->sceneObject().activeSelf());
        // One second of fade from black, then the title shows and fades over one second.
        ASSERT_TRUE(
            run.frameUntil([&] { return run.level.levelText->sceneObject().activeSelf(); }, 90));
        run.frames(10);
        const eng::Color col = run.level.levelText->color;
        EXPECT_FLOAT_EQ(col.r, c.rgb);
        EXPECT_FLOAT_EQ(col.g, c.rgb);
        EXPECT_FLOAT_EQ(col.b, c.rgb);
        EXPECT_GT(col.a, 0.0f);
        EXPECT_LT(col.a, 1.0f);  // the title curve is linear 0..1 over t from 1 down to 0
        EXPECT_EQ(run.level.levelText->text, "Level 1");  // text as the scene gave it
        ASSERT_TRUE(
            run.frameUntil([&] { return !run.level.levelText->sceneObject().activeSelf(); }, 90));
    }
}

}  // namespace
