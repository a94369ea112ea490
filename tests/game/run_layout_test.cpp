// The playfield fitted to the screen at creation, and the falling-ice timer.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// Builds levels through RunWorld and checks where the walls, the ice band, the ice spawn height
// and the finish collider end up for a given screen and camera. The tweak in LevelOptions changes
// sizes and ice settings that the build then works from, so it is assigned before buildLevel.
// After that, frames drive the reaction to a resize and the ice timer. Spikes depend on two flags
// of the control, iceFalling and playerFall, and the ice tests judge the timer by counting the
// objects named Ice.
class RunLayoutTest : public ::testing::Test {
protected:
    // Logging to stderr is a global switch, so TearDown turns it back on for whatever test runs
    // next.
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
};

TEST_F(RunLayoutTest, WallsIceBandAndFinishFitAPortraitScreen) {
    run.buildLevel();  // 1080 x 1920, camera half-height 5 at (0, 0, -10)
    const runtest::Level& L = run.level;
    // The view is 10 units high and 10 x 1080 / 1920 = 5.625 wide, so its edge is at 2.8125. A
    // wall 1 unit wide stands outside that edge with its inner face on it: 2.8125 + 0.5 = 3.3125.
    // The ice band ends at the edge itself.
    EXPECT_NEAR(L.wallLeft->transform().position().x, -3.3125f, 1e-4f);
    EXPECT_NEAR(L.wallRight->transform().position().x, 3.3125f, 1e-4f);
    EXPECT_FLOAT_EQ(L.wallLeft->transform().position().y, 1.0f);  // y kept
    EXPECT_FLOAT_EQ(L.wallRight->transform().position().y, 2.0f);
    EXPECT_NEAR(L.control->iceBandX().x, -2.8125f, 1e-4f);
    EXPECT_NEAR(L.control->iceBandX().y, 2.8125f, 1e-4f);
    // Camera y 0 plus the half-height of 5 puts the top of the view at 5, so spikes start 2 units
    // above what the player sees.
    EXPECT_NEAR(L.control->iceSpawnY(), 7.0f, 1e-4f);
    // One screen height above the finish platform at -100, less 1.31; x kept.
    EXPECT_NEAR(L.finishCollider->transform().position().y, -91.31f, 1e-3f);
    EXPECT_FLOAT_EQ(L.finishCollider->transform().position().x, 0.3f);
}

TEST_F(RunLayoutTest, WiderScreenAndWiderWallsMoveTheWallsOut) {
    run.screen.setSize(1440, 1920);  // 3:4, 7.5 units wide
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) {
        L.wallLeft->getComponent<eng::BoxCollider>()->size = {2.0f, 40.0f};
    };
    run.buildLevel(opt);
    // Each wall is offset by half of its own width, not by a shared one: the left wall is now 2
    // wide and moves out by 1.0, while the right one keeps its 0.5.
    EXPECT_NEAR(run.level.wallLeft->transform().position().x, -3.75f - 1.0f, 1e-4f);
    EXPECT_NEAR(run.level.wallRight->transform().position().x, 3.75f + 0.5f, 1e-4f);
    EXPECT_NEAR(run.level.control->iceBandX().y, 3.75f, 1e-4f);
}

TEST_F(RunLayoutTest, WallsAndIceFollowThePlayColumnAndItsResizes) {
    run.screen.setSize(1920, 1080);  // 16:9 window, 9:16 column in its middle
    LevelOptions opt;
    // The cap of 0.5625 is what keeps the column at 5.625 units here; the window's own aspect of
    // 1.78 would make the view almost 18 units wide.
    opt.tweak = [](runtest::Level& L) { L.camera->getComponent<eng::Camera>()->maxAspect = 0.5625f; };
    run.buildLevel(opt);
    const runtest::Level& L = run.level;
    EXPECT_NEAR(L.wallLeft->transform().position().x, -3.3125f, 1e-4f);
    EXPECT_NEAR(L.wallRight->transform().position().x, 3.3125f, 1e-4f);
    EXPECT_NEAR(L.control->iceBandX().y, 2.8125f, 1e-4f);
    // Kept from before the resizes. The finish height depends on the view's height, which a change
    // of width leaves alone.
    const float finishY = L.finishCollider->transform().position().y;

    // The window turns into a tall phone's shape mid-run with the ball by the right wall: the
    // shaft narrows to 4.5 units at once and the ball is moved in ahead of the wall.
    L.ball->transform().setPosition(eng::Vec3{2.6f, -2.0f, 0.0f});
    run.screen.setSize(1080, 2400);
    // One frame is enough for the new layout. 1080 / 2400 gives 0.45, which is under the cap, so
    // the width is 4.5, the edge 2.25 and the wall 2.25 + 0.5 = 2.75.
    run.frame();
    EXPECT_NEAR(L.wallLeft->transform().position().x, -2.75f, 1e-4f);
    EXPECT_NEAR(L.wallRight->transform().position().x, 2.75f, 1e-4f);
    EXPECT_NEAR(L.control->iceBandX().x, -2.25f, 1e-4f);
    EXPECT_NEAR(L.control->iceBandX().y, 2.25f, 1e-4f);
    // The ball was put at 2.6, beyond the new edge, and would overlap the wall if only the wall
    // moved. It has to end at 2.0 or less, which leaves 0.25 for its own half-width.
    EXPECT_LE(L.ball->transform().position().x, 2.25f - 0.25f + 1e-3f);
    EXPECT_FLOAT_EQ(L.finishCollider->transform().position().y, finishY) << "the camera's height is fixed";

    // And back to a wide window: the walls go back to the column's edges.
    run.screen.setSize(2520, 1080);
    run.frame();
    EXPECT_NEAR(L.wallRight->transform().position().x, 3.3125f, 1e-4f);
}

TEST_F(RunLayoutTest, LayoutIsFixedAtCreationWhateverTheCameraDoesLater) {
    run.buildLevel();
    // Heights read from the live camera would give an ice spawn at -30 + 7 = -23. They must stay
    // at the values worked out when the level was built.
    run.level.camera->transform().setPosition(eng::Vec3{0.0f, -30.0f, -10.0f});
    run.frames(5);
    EXPECT_NEAR(run.level.control->iceSpawnY(), 7.0f, 1e-4f);
    EXPECT_NEAR(run.level.finishCollider->transform().position().y, -91.31f, 1e-3f);
}

TEST_F(RunLayoutTest, IceWaitsForTheFirstDrop) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) { L.control->iceFalling = true; };
    run.buildLevel(opt);
    run.frames(300);
    EXPECT_EQ(run.countNamed("Ice"), 0);
    // An interval of 0 means that none has been drawn yet. Without the first drop the timer must
    // not even start, however many frames pass.
    EXPECT_FLOAT_EQ(run.level.control->iceInterval(), 0.0f);
    run.level.control->playerFall = true;
    run.frame();
    // The first frame after the drop draws the interval, here between the fixture's limits of 1
    // and 2 seconds.
    EXPECT_GE(run.level.control->iceInterval(), 1.0f);
    EXPECT_LE(run.level.control->iceInterval(), 2.0f);
    run.frames(130);  // a bit over 2 s
    EXPECT_GE(run.countNamed("Ice"), 1);
}

TEST_F(RunLayoutTest, NoIceInALevelWithoutIce) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) {
        L.control->playerFall = true;
        // With zero intervals a running timer would spawn in every frame, so a count of 0 shows
        // that iceFalling, left unset here, is what holds the ice back.
        L.control->minSpawnTime = 0.0f;
        L.control->maxSpawnTime = 0.0f;
    };
    run.buildLevel(opt);
    run.frames(120);
    EXPECT_EQ(run.countNamed("Ice"), 0);
}

TEST_F(RunLayoutTest, ZeroIntervalsSpawnASpikeEveryFrameInTheBand) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) {
        L.control->iceFalling = true;
        L.control->playerFall = true;
        L.control->minSpawnTime = 0.0f;
        L.control->maxSpawnTime = 0.0f;
    };
    run.buildLevel(opt);
    run.frames(10);
    auto spikes = run.named("Ice");
    // One spike for each of the 10 frames: a zero interval is reached at once, but a frame never
    // spawns more than one.
    EXPECT_EQ(spikes.size(), 10u);
    for (eng::SceneObject* s : spikes) {
        const eng::Vec3 p = s->transform().position();
        EXPECT_GE(p.x, -2.8125f - 1e-4f);
        EXPECT_LE(p.x, 2.8125f + 1e-4f);
        EXPECT_NEAR(p.y, 7.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
}

TEST_F(RunLayoutTest, IntervalIsRedrawnTheFrameAfterASpikeAndCountsThatFrame) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) {
        L.control->iceFalling = true;
        L.control->playerFall = true;
        L.control->minSpawnTime = 0.1f;
        L.control->maxSpawnTime = 0.1f;
    };
    run.buildLevel(opt);
    // 0.1 s at 0.04 s frames: frames 1-2 count 0.08, frame 3 reaches 0.12 and spawns.
    run.frames(2, 0.04f);
    EXPECT_EQ(run.countNamed("Ice"), 0);
    run.frame(0.04f);
    EXPECT_EQ(run.countNamed("Ice"), 1);
    // The spawn puts the interval back to 0, the same state as before the first draw, so the next
    // frame draws again.
    EXPECT_FLOAT_EQ(run.level.control->iceInterval(), 0.0f);
    // Next interval drawn one frame later, and that frame counts.
    run.frames(2, 0.04f);
    EXPECT_EQ(run.countNamed("Ice"), 1);
    run.frame(0.04f);
    EXPECT_EQ(run.countNamed("Ice"), 2);
}

TEST_F(RunLayoutTest, IceKeepsFallingOnTheDefeatAndWinScreens) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) {
        L.control->iceFalling = true;
        L.control->playerFall = true;
        L.control->minSpawnTime = 0.0f;
        L.control->maxSpawnTime = 0.0f;
    };
    run.buildLevel(opt);
    run.level.control->playerDead({0.0f, 0.0f});
    run.frames(3);
    // The spikes are counted while they still exist, so the second count of 6 is these 3 plus 3
    // more from the win screen.
    EXPECT_EQ(run.countNamed("Ice"), 3);
    run.level.control->playerRevived();
    run.level.control->playerWin(0.0f, 0.0f);
    run.frames(3);
    EXPECT_EQ(run.countNamed("Ice"), 6);
}

}  // namespace
