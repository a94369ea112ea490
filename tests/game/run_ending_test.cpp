// Ends of a run: death, revive, win, banking, the touch after a win, retry and the menu.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/Log.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// Shared base for the ending tests and, through RunLoadingTest, for the ones that go through the
// fader. Its helpers work on whichever level was built last.
class RunEndingTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
    // Looks the controller up on each call, so it follows a rebuild. A reference kept across
    // buildLevel would point into the scene that was replaced.
    GameControl& gc() { return *run.level.control; }
    // With the default Normal Ball the multiplier is 1, so whole points reach the score unchanged.
    void score(int points) { gc().PlayerScored(static_cast<float>(points)); }
};

TEST_F(RunEndingTest, DeathBanksShowsTheDefeatScreenAndHidesTheBall) {
    run.prefs.setInt("Coin", 7);
    run.buildLevel();
    score(12);
    run.clearSounds();
    gc().playerDead({0.5f, -2.5f});
    EXPECT_TRUE(gc().gameOver);
    // Banking adds to what was saved: 7 + 12 = 19.
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 19);
    auto burst = run.named("DeadBurst");
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0]->transform().position(), (eng::Vec3{0.5f, -2.5f, 0.0f}));
    EXPECT_EQ(run.soundEvents(), std::vector<std::string>{"Play:Player Death"});
    EXPECT_FALSE(run.level.playerParent->activeSelf());
    EXPECT_TRUE(run.level.defeatScreen->activeSelf());
    // The button is a child of the defeat screen, so being active in the hierarchy needs both the
    // screen shown and the revive still on offer.
    EXPECT_TRUE(run.level.watchVideoButton->activeInHierarchy());
}

TEST_F(RunEndingTest, ReviveBringsTheBallBackWhereItDiedWithItsScore) {
    run.buildLevel();
    score(5);
    run.frames(10);
    // Taken after ten frames of falling, so the place of death differs from the ball's starting
    // height of -2.
    const eng::Vec2 where = run.level.ballBody->position();
    gc().playerDead(where);
    run.frames(10);
    gc().playerRevived();
    EXPECT_FALSE(gc().gameOver);
    EXPECT_TRUE(gc().justRevived);
    EXPECT_TRUE(run.level.playerParent->activeSelf());
    EXPECT_FALSE(run.level.defeatScreen->activeSelf());
    EXPECT_TRUE(run.level.revivedAnimator->enabled());
    EXPECT_EQ(run.level.ballBody->velocity(), (eng::Vec2{0.0f, 0.0f}));
    EXPECT_NEAR(run.level.ballBody->position().y, where.y, 1e-4f);
    EXPECT_EQ(gc().revivesSoFar(), 1);
    score(3);
    // The score goes on from before the death: 5 + 3 = 8.
    EXPECT_EQ(run.level.scoreText->text, " 8");
}

TEST_F(RunEndingTest, OnlyOneRevivePerLoadAndARetryRestoresIt) {
    run.buildLevel();
    gc().playerDead({0.0f, 0.0f});
    EXPECT_TRUE(run.level.watchVideoButton->activeSelf());
    gc().playerRevived();
    gc().playerDead({0.0f, 0.0f});
    EXPECT_TRUE(run.level.defeatScreen->activeSelf());
    // The button's own flag is checked because the screen is up here; an active parent alone would
    // not reveal that the second revive is withheld.
    EXPECT_FALSE(run.level.watchVideoButton->activeSelf());
    run.buildLevel();  // what a retry loads: a fresh scene
    gc().playerDead({0.0f, 0.0f});
    EXPECT_TRUE(run.level.watchVideoButton->activeSelf());
}

// A death does not reset the score, so the points before it are banked twice: 50 at the death,
// then 50 + 30 = 80 at the win, 130 in total.
TEST_F(RunEndingTest, EveryDeathAndTheWinBankTheWholeScore) {
    run.buildLevel();
    score(50);
    gc().playerDead({0.0f, 0.0f});
    gc().playerRevived();
    score(30);
    gc().playerWin(0.0f, -100.0f);
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 130);
}

TEST_F(RunEndingTest, WinBurstsBanksAndShowsTheWinScreen) {
    run.prefs.setInt("Coin", 1);
    run.buildLevel();
    score(4);
    run.clearSounds();
    // The arguments (3, 9) match none of the expected bursts, so a burst placed from them would
    // fail the comparison below.
    gc().playerWin(3.0f, 9.0f);
    EXPECT_TRUE(gc().gameWin);
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 5);
    EXPECT_TRUE(run.level.winScreen->activeSelf());
    EXPECT_EQ(run.soundEvents(), std::vector<std::string>{"Play:Win Sound"});
    // Fixed x positions whatever the platform's own x (0.7 here); heights from its y (-100).
    std::vector<eng::Vec3> at;
    for (eng::SceneObject* b : run.named("GroundBurst")) at.push_back(b->transform().position());
    // The heights are written as the same float sums the positions come from, since the comparison
    // is exact. Order counts too: the list follows the order in which the world walks its objects.
    const std::vector<eng::Vec3> expected = {{-1.85f, -100.0f + 0.47f, 0},
                                             {1.85f, -100.0f + 0.47f, 0},
                                             {-2.0f, -100.0f + 8.57f, 0},
                                             {2.0f, -100.0f + 8.57f, 0},
                                             {0.0f, -100.0f + 8.57f, 0}};
    EXPECT_EQ(at, expected);
}

// The first call sets gameWin, and the second must then do nothing: no more coins, bursts or
// sound.
TEST_F(RunEndingTest, TouchingTheFinishPlatformAgainDoesNotBankAgain) {
    run.buildLevel();
    score(10);
    gc().playerWin(0.0f, 0.0f);
    gc().playerWin(0.0f, 0.0f);
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 10);
    EXPECT_EQ(run.countNamed("GroundBurst"), 5);
    EXPECT_EQ(run.played("Win Sound"), 1);
}

TEST_F(RunEndingTest, DeathAfterTheWinNeitherBanksNorCoversTheWinScreen) {
    run.buildLevel();
    score(10);
    gc().playerWin(0.0f, 0.0f);
    // The call is ignored as a whole: gameOver stays false and the ball's parent stays visible, so
    // the win screen is the only one up.
    gc().playerDead({0.0f, 0.0f});
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 10);
    EXPECT_FALSE(gc().gameOver);
    EXPECT_FALSE(run.level.defeatScreen->activeSelf());
    EXPECT_TRUE(run.level.winScreen->activeSelf());
    EXPECT_TRUE(run.level.playerParent->activeSelf());
}

// Spaces around the number are accepted, but " 12x" is refused as a whole, not banked as 12. Sums
// past the int range stop at INT_MAX: 100 added to INT_MAX - 5 does not wrap round, and a label
// too large for an int counts as a number, without a warning.
TEST_F(RunEndingTest, BankingReadsTheLabel) {
    struct Case {
        const char* label;
        int coinsBefore;
        int coinsAfter;
        bool warns;
    };
    const Case cases[] = {
        {" 12", 3, 15, false},
        {"0", 3, 3, false},
        {" 40 ", 0, 40, false},
        {"", 3, 3, true},
        {"abc", 3, 3, true},
        {" 12x", 3, 3, true},
        {" 100", INT_MAX - 5, INT_MAX, false},
        {" 99999999999", 1, INT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("label '") + c.label + "'");
        run.prefs.setInt("Coin", c.coinsBefore);
        run.buildLevel();
        // Written after the build, which sets the label to "0", and straight into the text, so the
        // banked amount has to come from the label and not from the controller's score.
        run.level.scoreText->text = c.label;
        // Started after the build, so warnings logged while the level loads are not counted.
        eng::LogCapture log;
        gc().playerDead({0.0f, 0.0f});
        EXPECT_EQ(run.prefs.getInt("Coin", 0), c.coinsAfter);
        EXPECT_EQ(log.count(eng::LogLevel::Warning) > 0, c.warns);
        if (c.warns)
            EXPECT_TRUE(log.contains(std::string("'") + c.label + "'", eng::LogLevel::Warning));
        EXPECT_TRUE(gc().gameOver);  // the death itself goes on
    }
}

TEST_F(RunEndingTest, RetryReloadsTheSceneAtOnceAndSometimesShowsAnAdvert) {
    LevelOptions opt;
    opt.sceneIndex = 2;
    opt.sceneName = "Level 2";
    int adverts = 0;
    const int tries = 40;
    for (int i = 0; i < tries; ++i) {
        run.buildLevel(opt);
        // The advert service outlives the scene, so its list is emptied to make the counts belong
        // to this try.
        run.ads.shown.clear();
        run.clearSounds();
        gc().playerDead({0.0f, 0.0f});
        gc().loadActiveScene();
        EXPECT_EQ(run.played("Button Click"), 1);
        run.frame();
        // No loading screen: the file of the same name replaced the scene in that frame.
        EXPECT_EQ(run.world.sceneName(), "Level 2");
        // The marker object comes from the scene file; the level built in code has none, so
        // finding it proves the file was loaded.
        EXPECT_EQ(run.countNamed("Marker Level 2"), 1);
        ASSERT_LE(run.ads.shown.size(), 1u);
        if (!run.ads.shown.empty()) {
            EXPECT_EQ(run.ads.shown[0], "TryAgain");
            ++adverts;
        }
    }
    // The advert is a matter of chance, so the total is held to a range of 6 to 34 out of 40, not
    // to an exact number. At even odds the mean is 20 with a spread of about 3, which makes a
    // failure by luck very rare.
    EXPECT_GT(adverts, 5);
    EXPECT_LT(adverts, tries - 5);
}

// The loading routine, through the fader, up to the new scene.
class RunLoadingTest : public RunEndingTest {
protected:
    void buildWithFader(int index) {
        LevelOptions opt;
        opt.sceneIndex = index;
        opt.sceneName = index == 1 ? "Level 1" : "Level 2";
        opt.withFader = true;
        run.buildLevel(opt);
        // 150 frames are 2.5 seconds. Waiting here keeps the opening fade from mixing with the
        // fade to black under test.
        run.frames(150);  // fade in and title fade done
    }
};

TEST_F(RunLoadingTest, BackToTheMenuGoesThroughTheLoadingScreenAndTheFade) {
    buildWithFader(1);
    run.clearSounds();
    gc().returnToMainMenu();
    EXPECT_EQ(run.played("Button Click"), 1);
    EXPECT_TRUE(run.level.loadingScreen->activeSelf());
    EXPECT_EQ(run.world.sceneName(), "Level 1");
    // The scene is held until the fade to black has run its second.
    ASSERT_TRUE(run.frameUntil([&] { return gc().finishFade; }, 120));
    // The bar and label are read before the swap, because they belong to the level that the menu
    // replaces.
    EXPECT_EQ(run.level.progressBar->value, 1.0f);
    EXPECT_EQ(run.level.percentLoaded->text, "Loading (100%)");
    ASSERT_TRUE(run.frameUntil([&] { return run.world.sceneName() == "Menu"; }, 5));
    EXPECT_EQ(run.countNamed("Marker Menu"), 1);
}

TEST_F(RunLoadingTest, ASceneNeverSwapsBeforeTheFadeToBlackEnds) {
    buildWithFader(1);
    gc().returnToMainMenu();
    int frames = 0;
    // The limit of 200 frames ends the loop if the scene is never swapped; the name check after it
    // then fails instead of the test hanging.
    while (run.world.sceneName() == "Level 1" && frames < 200) {
        run.frame();
        ++frames;
        // The name is checked again because the swap may have happened in this very frame, and the
        // loading screen pointer belongs to the old level.
        if (run.world.sceneName() == "Level 1") EXPECT_TRUE(run.level.loadingScreen->activeSelf());
    }
    EXPECT_EQ(run.world.sceneName(), "Menu");
    EXPECT_GE(frames, 60);  // one second of fade at 60 frames a second
}

}  // namespace
