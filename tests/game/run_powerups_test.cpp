// Power-up bars: start, drain at the upgrade speeds, the lightning's two phases, the lights.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "run_fixture.h"

namespace {

using runtest::RunWorld;

// Steps the three timed abilities of a run with frames of fixed length, so that the moment each
// one ends is plain arithmetic: the units in its bar divided by its drain speed. SetUp builds a
// level with the default speeds; a test that wants an upgrade stores it in the prefs first and
// then builds the level again. After stepping, the tests compare the ability flags on GameControl
// with the remaining amount, the sliders and the lights, which have to change together.
class RunPowerUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
        run.buildLevel();  // no saved levels: magnet 10, lightning 20, shield 13 per second
    }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
    // Looked up at each call, because a test may build another level and a reference kept from
    // before would still mean the earlier control.
    GameControl& gc() { return *run.level.control; }
};

TEST_F(RunPowerUpTest, StartingShowsTheBarAndLightWithAFullBar) {
    gc().activateShield();
    EXPECT_TRUE(gc().shieldAbility);
    EXPECT_TRUE(run.level.shieldBar->sceneObject().activeSelf());
    EXPECT_TRUE(run.level.shieldLight->activeSelf());
    EXPECT_FLOAT_EQ(gc().shieldRemaining(), 100.0f);
    EXPECT_TRUE(run.level.playerLight->activeSelf());  // starting does not hide it
    // 0.1 s at 13 per second takes 1.3 units, so the bar stands near 98.7.
    run.frame(0.1f);
    EXPECT_LT(run.level.shieldBar->value, 100.0f);
    EXPECT_FLOAT_EQ(run.level.shieldBar->value, gc().shieldRemaining());
}

TEST_F(RunPowerUpTest, LightningDashesThenSlowsDownThenEnds) {
    // Bar 0..100 at dash level 1 (20 per second) with a 10-unit slow-down: 4.5 s + 0.5 s.
    gc().activateLightning();
    run.frames(100, 0.04f);  // 4.0 s
    // 80 units are used and 20 are left, still above the 10 where the slow-down begins.
    EXPECT_TRUE(gc().lightningAbility);
    EXPECT_FALSE(gc().lightningAbilityBuffer);
    run.frames(14, 0.04f);  // 4.56 s
    // 91.2 units are used and 8.8 are left: the slow-down flag joins the ability flag, it does not
    // replace it.
    EXPECT_TRUE(gc().lightningAbility);
    EXPECT_TRUE(gc().lightningAbilityBuffer);
    run.frames(10, 0.04f);  // 4.96 s
    EXPECT_TRUE(gc().lightningAbility);
    run.frames(2, 0.04f);  // 5.04 s
    EXPECT_FALSE(gc().lightningAbility);
    EXPECT_FALSE(gc().lightningAbilityBuffer);
    EXPECT_FALSE(run.level.lightningBar->sceneObject().activeSelf());
    EXPECT_FALSE(run.level.lightningLight->activeSelf());
    EXPECT_TRUE(run.level.playerLight->activeSelf());
    EXPECT_FLOAT_EQ(run.level.lightningBar->value, 0.0f);
}

TEST_F(RunPowerUpTest, DurationFollowsTheUpgrade) {
    struct Case {
        const char* key;
        int level;
        float seconds;  // bar 0..100
        void (GameControl::*start)();
        // Pointers to members let one loop start and check a different ability for each case.
        bool GameControl::*flag;
    };
    const Case cases[] = {
        {"MagnetLevel", 5, 20.0f, &GameControl::activateMagnet, &GameControl::magnetAbility},
        {"MagnetLevel", 1, 10.0f, &GameControl::activateMagnet, &GameControl::magnetAbility},
        {"ShieldLevel", 4, 100.0f / 9.0f, &GameControl::activateShield,
         &GameControl::shieldAbility},
        {"DashLevel", 5, 10.0f, &GameControl::activateLightning, &GameControl::lightningAbility},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.level));
        // Clears the level stored by the case before, so that only this case's upgrade counts.
        run.prefs.deleteAll();
        run.prefs.setInt(c.key, c.level);
        run.buildLevel();
        (gc().*c.start)();
        // Checks on both sides of the end, with room for rounding. Shield level 4 gives 11.11 s,
        // cut to 222 frames: it still runs after 220 (11.0 s) and is over after 223 (11.15 s).
        const int frames = static_cast<int>(c.seconds / 0.05f);
        run.frames(frames - 2, 0.05f);
        EXPECT_TRUE(gc().*c.flag);
        run.frames(3, 0.05f);
        EXPECT_FALSE(gc().*c.flag);
    }
}

TEST_F(RunPowerUpTest, PickingUpAgainRefillsWithoutAddingUp) {
    gc().activateMagnet();
    run.frames(10, 0.5f / 3.0f);  // 1.67 s: 16.7 units used
    EXPECT_NEAR(gc().magnetRemaining(), 100.0f - 10.0f * 10.0f / 6.0f, 1e-3f);
    // About 83.3 units are left here; a start that added up would give 183.3 instead of 100.
    gc().activateMagnet();
    EXPECT_FLOAT_EQ(gc().magnetRemaining(), 100.0f);
}

TEST_F(RunPowerUpTest, LightningRefillDuringSlowDownStaysInSlowDown) {
    gc().activateLightning();
    run.frames(116, 0.04f);  // 4.64 s: slow-down
    ASSERT_TRUE(gc().lightningAbilityBuffer);
    gc().activateLightning();
    EXPECT_FLOAT_EQ(gc().lightningRemaining(), 100.0f);
    EXPECT_TRUE(gc().lightningAbilityBuffer);
    // Two more seconds use 40 units and leave 60. That is far above the 10-unit mark, yet the
    // slow-down flag must stay set.
    run.frames(50, 0.04f);
    EXPECT_TRUE(gc().lightningAbility);
    EXPECT_TRUE(gc().lightningAbilityBuffer);
}

TEST_F(RunPowerUpTest, OneEndingShowsThePlayerLightWhileAnotherRuns) {
    // Hidden by hand because starting an ability leaves this light alone; only the shield's end
    // can then switch it on.
    run.level.playerLight->setActive(false);
    gc().activateShield();   // 13 per second: about 7.7 s
    gc().activateMagnet();   // 10 per second: 10 s
    run.frames(170, 0.05f);  // 8.5 s
    EXPECT_FALSE(gc().shieldAbility);
    EXPECT_TRUE(gc().magnetAbility);
    EXPECT_TRUE(run.level.playerLight->activeSelf());
    EXPECT_TRUE(run.level.magnetLight->activeSelf());
}

TEST_F(RunPowerUpTest, BarsDrainWhilePausedDeadAndWon) {
    gc().activateMagnet();
    gc().setGamePause(true);
    // Each of the three stretches lasts 1 s and costs the magnet 10 units, whatever state the run
    // is in.
    run.frames(10, 0.1f);
    const float afterPause = gc().magnetRemaining();
    EXPECT_NEAR(afterPause, 90.0f, 1e-3f);
    gc().setGamePause(false);
    gc().playerDead({0.0f, 0.0f});
    run.frames(10, 0.1f);
    EXPECT_NEAR(gc().magnetRemaining(), 80.0f, 1e-3f);
    gc().playerRevived();
    gc().playerWin(0.0f, 0.0f);
    run.frames(10, 0.1f);
    EXPECT_NEAR(gc().magnetRemaining(), 70.0f, 1e-3f);
}

TEST_F(RunPowerUpTest, ABarWithNoRangeEndsInTheFirstFrame) {
    // The range is set before the start, since starting fills the bar to maxValue.
    run.level.magnetBar->minValue = 5.0f;
    run.level.magnetBar->maxValue = 5.0f;
    gc().activateMagnet();
    EXPECT_TRUE(gc().magnetAbility);
    run.frame();
    EXPECT_FALSE(gc().magnetAbility);
    EXPECT_FLOAT_EQ(run.level.magnetBar->value, 5.0f);
}

TEST_F(RunPowerUpTest, BarRangeComesFromTheSlider) {
    run.level.shieldBar->minValue = 20.0f;
    run.level.shieldBar->maxValue = 46.0f;  // 26 units at 13 per second: 2 s
    gc().activateShield();
    EXPECT_FLOAT_EQ(gc().shieldRemaining(), 46.0f);
    // 1.9 s uses 24.7 of the 26 units; two more frames would use 27.3, so the value has to stop at
    // minValue.
    run.frames(19, 0.1f);
    EXPECT_TRUE(gc().shieldAbility);
    run.frames(2, 0.1f);
    EXPECT_FALSE(gc().shieldAbility);
    EXPECT_FLOAT_EQ(gc().shieldRemaining(), 20.0f);
}

}  // namespace
