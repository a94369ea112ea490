// The win screen after the last level of the build list congratulates the player and the touch
// on it leads to the menu; after every other level it is the usual level-complete screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/run/GameCompleteScreen.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

TEST(GameCompleteText, TokensAreReplacedAndTheRestKept) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"+{score} coins banked", "+12 coins banked"},
        {"All {levels} levels cleared", "All 45 levels cleared"},
        {"Level {level}: {coins} in the bank", "Level 45: 3400 in the bank"},
        {"{score}{score}", "1212"},
        {"{scores} {unknown} { } {", "{scores} {unknown} { } {"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameCompleteScreen::expand(c.text, 12, 3400, 45, 45), c.expected) << c.text;
    }
}

class GameCompleteTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }

    RunWorld run;
    eng::SceneObject* levelPanel = nullptr;
    eng::SceneObject* gamePanel = nullptr;
    eng::Text* coins = nullptr;
    eng::Text* summary = nullptr;

    // A fixture level at `index` of the test build list (levels 1 to 3) whose win screen holds
    // both panels and two labels with tokens.
    void build(int index) {
        LevelOptions opt;
        opt.sceneIndex = index;
        opt.sceneName = "Level " + std::to_string(index);
        opt.withFader = true;
        opt.tweak = [this](runtest::Level& L) {
            eng::World& w = L.control->world();
            levelPanel = &w.createObject("LevelComplete", L.winScreen);
            gamePanel = &w.createObject("GameComplete", L.winScreen);
            gamePanel->setActive(false);
            coins = &w.createObject("Coins", levelPanel).addComponent<eng::Text>();
            coins->text = "+{score} coins banked";
            summary = &w.createObject("Summary", gamePanel).addComponent<eng::Text>();
            summary->text = "All {levels} levels cleared, {coins} coins";
            auto& screen = L.winScreen->addComponent<GameCompleteScreen>();
            screen.levelComplete = levelPanel->handle();
            screen.gameComplete = gamePanel->handle();
            screen.texts = {coins, summary};
        };
        run.buildLevel(opt);
    }
    void win(int points) {
        run.level.control->PlayerScored(static_cast<float>(points));
        run.level.control->playerWin(0.0f, 0.0f);
        run.frame();
    }
};

TEST_F(GameCompleteTest, OnlyTheLastLevelShowsTheCongratulations) {
    struct Case {
        int index;
        bool last;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.index));
        build(c.index);
        win(5);
        ASSERT_TRUE(run.level.winScreen->activeSelf());
        EXPECT_EQ(levelPanel->activeSelf(), !c.last);
        EXPECT_EQ(gamePanel->activeSelf(), c.last);
    }
}

TEST_F(GameCompleteTest, TheLabelsShowTheRunsNumbersWhenTheScreenShows) {
    run.prefs.setInt("Coin", 100);
    build(3);
    EXPECT_EQ(coins->text, "+{score} coins banked");  // untouched until the win
    win(7);
    EXPECT_EQ(coins->text, "+7 coins banked");
    EXPECT_EQ(summary->text, "All 3 levels cleared, 107 coins");  // banked before it shows

    // Shown again later (a screen toggled by hand): filled from the scene's text, not the last.
    run.level.winScreen->setActive(false);
    run.level.control->PlayerScored(0.0f);  // ignored after the win
    run.prefs.setInt("Coin", 200);
    run.level.winScreen->setActive(true);
    EXPECT_EQ(summary->text, "All 3 levels cleared, 200 coins");
}

TEST_F(GameCompleteTest, TheTouchOnTheCongratulationsLeadsToTheMenu) {
    run.prefs.setInt("ReachedLevel", 3);
    build(3);
    win(1);
    ASSERT_TRUE(gamePanel->activeSelf());
    run.touch(1);
    ASSERT_TRUE(run.frameUntil([&] { return run.world.sceneIndex() != 3; }, 300));
    EXPECT_EQ(run.world.sceneIndex(), 0);
    EXPECT_EQ(run.world.sceneName(), "Menu");
    EXPECT_EQ(run.prefs.getInt("ReachedLevel", 1), 4);  // past the last level: the game is won
}

TEST_F(GameCompleteTest, ALevelBeforeTheLastMovesOnToTheNextLevel) {
    build(2);
    win(1);
    ASSERT_TRUE(levelPanel->activeSelf());
    run.touch(1);
    ASSERT_TRUE(run.frameUntil([&] { return run.world.sceneIndex() != 2; }, 300));
    EXPECT_EQ(run.world.sceneIndex(), 3);
}

}  // namespace
