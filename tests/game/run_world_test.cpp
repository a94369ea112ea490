// The scrolling world: scoring triggers, scrolling objects, the platform pool, the camera.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/run/Ground.h"
#include "game/run/ScrollingObject.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// Drives the moving parts of a level frame by frame: gaps that score, bodies that scroll, the pool
// that reuses platforms, and the camera. The tests set the flags on GameControl, mainly
// playerFall, either directly or by letting the ball drop, then step frames and read positions and
// velocities. Scrolling is 1.5 units per second by default, which fixes on which frame a recycle
// is due. Parts that a test does not need, such as the pool, are left out through LevelOptions,
// and extra objects are added in its tweak function.
class RunWorldTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
    GameControl& gc() { return *run.level.control; }
};

// A scoring trigger 1 unit below the ball's start.
eng::SceneObject& addGap(eng::World& w, float score = 1.0f) {
    auto& gap = w.createObject("Gap");
    gap.transform().setPosition(eng::Vec3{0.0f, -3.0f, 0.0f});
    auto& box = gap.addComponent<eng::BoxCollider>();
    // A trigger reports the contact without stopping the body, so whatever enters it keeps
    // falling.
    box.isTrigger = true;
    box.size = {1.0f, 0.3f};
    gap.addComponent<Ground>().score = score;
    return gap;
}

TEST_F(RunWorldTest, BallDroppingIntoAGapScoresBurstsAndStartsTheScroll) {
    LevelOptions opt;
    opt.withPool = false;
    // The gap is worth 2, so the score text shows that the points come from the gap's own score
    // and not from a count of drops.
    opt.tweak = [](runtest::Level& L) { addGap(*L.ball->world(), 2.0f); };
    run.buildLevel(opt);
    ASSERT_EQ(run.countNamed("Gap"), 1);
    // Nothing here sets playerFall by hand: the ball entering the gap has to do it.
    ASSERT_TRUE(run.frameUntil([&] { return gc().playerFall; }, 120));
    EXPECT_EQ(run.level.scoreText->text, " 2");
    auto bursts = run.named("GroundBurst");
    // One burst on each side, 1.5 units from the gap's centre and at the gap's height.
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().x, 1.5f);
    EXPECT_FLOAT_EQ(bursts[1]->transform().position().x, -1.5f);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().y, -3.0f);
    run.frame();
    EXPECT_EQ(run.countNamed("Gap"), 0);  // scores once
}

TEST_F(RunWorldTest, SomethingElseFallingThroughAGapChangesNothing) {
    LevelOptions opt;
    opt.withPool = false;
    opt.tweak = [](runtest::Level& L) {
        eng::World& w = *L.ball->world();
        addGap(w);
        // With the ball switched off, any change to the score or the flags could only come from
        // the rock.
        L.playerParent->setActive(false);  // no ball
        auto& rock = w.createObject("Rock");
        rock.transform().setPosition(eng::Vec3{0.0f, -2.0f, 0.0f});
        rock.addComponent<eng::Rigidbody>();
        rock.addComponent<eng::CircleCollider>().radius = 0.2f;
    };
    run.buildLevel(opt);
    run.frames(90);
    // The gap is at -3, so being below -4 proves that the rock passed it and the checks after this
    // mean something.
    ASSERT_LT(run.named("Rock")[0]->transform().position().y, -4.0f);  // it went through
    EXPECT_FALSE(gc().playerFall);
    EXPECT_EQ(gc().currentScore(), 0);
    EXPECT_EQ(run.countNamed("Gap"), 1);
    EXPECT_EQ(run.countNamed("GroundBurst"), 0);
}

TEST_F(RunWorldTest, ScrollingObjectsRiseOnlyWhileTheRunScrolls) {
    // Filled in by the tweak while buildLevel runs, so it may be used only after that call.
    eng::Rigidbody* body = nullptr;
    LevelOptions opt;
    opt.withPool = false;
    opt.tweak = [&](runtest::Level& L) {
        auto& coin = L.ball->world()->createObject("Scroller");
        body = &coin.addComponent<eng::Rigidbody>();
        // Gravity does not move a kinematic body, so the velocity read later is the one the script
        // gave it.
        body->bodyType = eng::BodyType::Kinematic;
        coin.addComponent<ScrollingObject>();
    };
    run.buildLevel(opt);
    struct Step {
        bool fall, over, pause, win;
        float vy;
    };
    // The rule behind the table: the body rises when playerFall is set and gameOver is not. Pause
    // and win make no difference.
    const Step steps[] = {{false, false, false, false, 0.0f}, {true, false, false, false, 1.5f},
                          {true, true, false, false, 0.0f},   {true, false, true, false, 1.5f},
                          {true, false, false, true, 1.5f},   {false, true, false, false, 0.0f}};
    for (const Step& s : steps) {
        // All four flags are written in each step, so nothing is carried over from the step
        // before.
        gc().playerFall = s.fall;
        gc().gameOver = s.over;
        gc().gamePause = s.pause;
        gc().gameWin = s.win;
        body->setVelocity({3.0f, -7.0f});  // overwritten by the next frame
        run.frame();
        EXPECT_EQ(body->velocity(), (eng::Vec2{0.0f, s.vy}))
            << "fall " << s.fall << " over " << s.over << " pause " << s.pause << " win " << s.win;
    }
    // The speed is changed on a running level and must count from the next frame.
    gc().scrollSpeed = 4.0f;
    gc().playerFall = true;
    gc().gameOver = false;
    run.frame();
    EXPECT_EQ(body->velocity(), (eng::Vec2{0.0f, 4.0f}));
}

TEST_F(RunWorldTest, PoolStartsWithTheFirstPlatformInPlaceAndTheRestParked) {
    run.buildLevel();
    const auto& entries = run.level.pool->poolEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(run.countNamed("Platform"), 5);
    const eng::Vec3 first = entries[0]->transform().position();
    EXPECT_GE(first.x, -0.5f);
    EXPECT_LE(first.x, 0.4f);
    EXPECT_FLOAT_EQ(first.y, -3.6f);
    // The other platforms wait at one shared parking place outside the play area until their turn.
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    }
    // Slot 0 is already in play, so the first recycle takes slot 1.
    EXPECT_EQ(run.level.pool->nextIndex(), 1);
}

TEST_F(RunWorldTest, FirstRecycleComesAfterTenUnitsOfScrollFromTheSceneStart) {
    run.buildLevel();
    gc().playerFall = true;
    const auto& entries = run.level.pool->poolEntries();
    // 1.5 units per second at 0.05 s frames: 0.075 a frame, 10 units after 134 frames.
    run.frames(133, 0.05f);
    // 133 frames make 9.975 units, just short of 10; the next frame brings it to 10.05.
    EXPECT_EQ(entries[1]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    run.frame(0.05f);
    const eng::Vec3 p = entries[1]->transform().position();
    EXPECT_FLOAT_EQ(p.y, -5.4f);
    // A recycled platform may lie further to the side than the first one, whose x stays between
    // -0.5 and 0.4.
    EXPECT_GE(p.x, -1.5f);
    EXPECT_LE(p.x, 1.6f);
    EXPECT_EQ(run.level.pool->nextIndex(), 2);
}

TEST_F(RunWorldTest, NothingIsRecycledBeforeTheDropAndWhatFellDueComesWithIt) {
    run.buildLevel();
    const auto& entries = run.level.pool->poolEntries();
    const eng::Vec3 first = entries[0]->transform().position();
    // Two minutes at the start: the first platform stays under the ball, the rest parked.
    run.frames(2400, 0.05f);
    EXPECT_EQ(entries[0]->transform().position(), first);
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f})) << i;
    }
    EXPECT_EQ(run.level.pool->nextIndex(), 1);

    // The first drop: the one recycle due comes at once, and the counter starts again.
    gc().playerFall = true;
    // 180 units' worth of time has passed, enough for 18 recycles, but only one may come; the
    // parked slot 2 shows that the rest are dropped.
    run.frame(0.05f);
    EXPECT_FLOAT_EQ(entries[1]->transform().position().y, -5.4f);
    EXPECT_EQ(entries[2]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    EXPECT_EQ(run.level.pool->nextIndex(), 2);
    run.frames(133, 0.05f);
    EXPECT_EQ(entries[2]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    run.frame(0.05f);
    EXPECT_FLOAT_EQ(entries[2]->transform().position().y, -5.4f);
}

TEST_F(RunWorldTest, PlatformsCycleInIndexOrderWithTheFirstOneLast) {
    LevelOptions opt;
    // A frame adds 0.075: one is short of 0.1 and two make 0.15, so 14 frames give 7 recycles.
    opt.tweak = [](runtest::Level& L) { L.pool->spawnRate = 0.1f; };  // every 2nd frame
    run.buildLevel(opt);
    gc().playerFall = true;  // the pool recycles from the first drop on
    const auto& entries = run.level.pool->poolEntries();
    // Parked platforms sit at y -25. Lifting them all to 50 makes a negative y the sign of a
    // recycle.
    for (const auto& e : entries) e->transform().setPosition(eng::Vec3{0.0f, 50.0f, 0.0f});
    std::vector<int> order;
    for (int i = 0; i < 14; ++i) {
        run.frame(0.05f);
        for (size_t k = 0; k < entries.size(); ++k) {
            if (entries[k]->transform().position().y < 0.0f) {
                order.push_back(static_cast<int>(k));
                // Lifted again at once, so that each recycle is counted a single time.
                entries[k]->transform().setPosition(eng::Vec3{0.0f, 50.0f, 0.0f});
            }
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 0, 1, 2}));
}

TEST_F(RunWorldTest, DeathHoldsTheRecycleAndARevivePaysItAtOnce) {
    run.buildLevel();
    gc().playerFall = true;  // the pool recycles from the first drop on
    const auto& entries = run.level.pool->poolEntries();
    gc().playerDead({0.0f, 0.0f});
    // More than the 10 units a recycle needs, so one falls due while the player is dead and has to
    // wait.
    run.frames(200, 0.05f);  // 15 units while dead
    EXPECT_EQ(entries[1]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    gc().playerRevived();
    // The recycle owed is paid on the first frame after the revive.
    run.frame(0.05f);
    EXPECT_FLOAT_EQ(entries[1]->transform().position().y, -5.4f);
    // The counter restarted from zero: the next one needs the full distance again.
    run.frames(133, 0.05f);
    EXPECT_EQ(entries[2]->transform().position(), (eng::Vec3{-15.0f, -25.0f, 0.0f}));
    run.frame(0.05f);
    EXPECT_FLOAT_EQ(entries[2]->transform().position().y, -5.4f);
}

TEST_F(RunWorldTest, ABrokenPlatformsSlotIsRefilled) {
    LevelOptions opt;
    opt.tweak = [](runtest::Level& L) { L.pool->spawnRate = 0.1f; };
    run.buildLevel(opt);
    gc().playerFall = true;  // the pool recycles from the first drop on
    // A reference to the pool's own list, so the replacement platform shows up in it without
    // asking again.
    const auto& entries = run.level.pool->poolEntries();
    run.world.destroy(*entries[1]);
    // Only 0.075 of the 0.1 units has passed, so the slot is still empty and four platforms
    // remain.
    run.frame(0.05f);
    EXPECT_EQ(run.countNamed("Platform"), 4);
    run.frame(0.05f);  // recycles slot 1
    // Must hold before the next line reads through the entry, which was emptied by the destroy.
    ASSERT_TRUE(entries[1]);
    EXPECT_FLOAT_EQ(entries[1]->transform().position().y, -5.4f);
    EXPECT_EQ(run.countNamed("Platform"), 5);
    EXPECT_EQ(run.level.pool->nextIndex(), 2);
}

TEST_F(RunWorldTest, PoolsWithFewerThanTwoPlatformsAreRefused) {
    for (int size : {1, 0, -4}) {
        SCOPED_TRACE(size);
        // Placed before the build, because the error is logged while the level is being built.
        eng::LogCapture log;
        LevelOptions opt;
        opt.groundPoolSize = size;
        run.buildLevel(opt);
        EXPECT_FALSE(run.level.pool->running());
        EXPECT_TRUE(
            log.contains("groundPoolSize is " + std::to_string(size), eng::LogLevel::Error));
        run.frames(300, 0.05f);  // well past a recycle
        EXPECT_EQ(run.countNamed("Platform"), 0);
    }
    // Two is the smallest size accepted.
    LevelOptions two;
    two.groundPoolSize = 2;
    run.buildLevel(two);
    EXPECT_TRUE(run.level.pool->running());
    EXPECT_EQ(run.countNamed("Platform"), 2);
}

// The camera tests hold the ball still and move it by hand, so the camera's height depends only on
// the follow rule. The camera starts at 0 and its goal is 4 below the ball, -6 for a ball at -2.
class CameraFollowTest : public RunWorldTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so it has to be called here for the log to be
        // silenced.
        RunWorldTest::SetUp();
        LevelOptions opt;
        opt.withPool = false;
        opt.tweak = [](runtest::Level& L) {
            L.ballBody->bodyType = eng::BodyType::Static;  // held at y -2
            // A value apart from the normal speed, so that the lightning test can tell the two
            // catch-up speeds from each other.
            L.control->lightningSpeed = -3.0f;
        };
        run.buildLevel(opt);
    }
    float camY() const { return run.level.camera->transform().position().y; }
    void moveBall(float y) { run.level.ball->transform().setPosition(eng::Vec3{0.0f, y, 0.0f}); }
};

TEST_F(CameraFollowTest, StandsStillUntilTheFirstDrop) {
    moveBall(-12.0f);  // far below: a camera that followed before the drop would go after it
    run.frames(60);
    EXPECT_FLOAT_EQ(camY(), 0.0f);
    gc().playerFall = true;  // the first drop: now it sets off
    run.frames(5, 0.1f);
    EXPECT_LT(camY(), -0.5f);
}

TEST_F(CameraFollowTest, CatchesUpThenKeepsFourUnitsBelowTheBall) {
    gc().playerFall = true;
    run.frames(10, 0.1f);  // 2 units per second for 1 s
    EXPECT_NEAR(camY(), -2.0f, 1e-4f);
    EXPECT_FALSE(run.level.follow->reachedTarget());
    // 3.1 s at 2 units per second would reach -6.2; the camera has to settle on -6 exactly.
    run.frames(21, 0.1f);  // past -6
    EXPECT_TRUE(run.level.follow->reachedTarget());
    EXPECT_NEAR(camY(), -6.0f, 1e-4f);
    EXPECT_EQ(run.level.camera->transform().position(), (eng::Vec3{0.0f, camY(), -10.0f}));
    // Once the target is reached there is no catch-up speed any more: the camera is at -12 - 4 =
    // -16 after one frame.
    moveBall(-12.0f);
    run.frame();
    EXPECT_NEAR(camY(), -16.0f, 1e-4f);
    moveBall(3.0f);  // follows up as well
    run.frame();
    EXPECT_NEAR(camY(), -1.0f, 1e-4f);
}

TEST_F(CameraFollowTest, LightningChangesTheCatchUpSpeed) {
    gc().playerFall = true;
    gc().activateLightning();
    run.frames(5, 0.1f);  // 2 - (-3) = 5 units per second
    EXPECT_NEAR(camY(), -2.5f, 1e-4f);
    // Leaves only the slow-down flag set, to show that it keeps the faster speed by itself: 0.5 s
    // more at 5 units per second leads from -2.5 to -5.
    gc().lightningAbility = false;
    gc().lightningAbilityBuffer = true;
    run.frames(5, 0.1f);
    EXPECT_NEAR(camY(), -5.0f, 1e-4f);
}

TEST_F(CameraFollowTest, StopsFollowingOnceTheFinishTriggerIsEntered) {
    gc().playerFall = true;
    // 4 s is enough for 8 units, and the target is 6 away.
    run.frames(40, 0.1f);
    ASSERT_TRUE(run.level.follow->reachedTarget());
    gc().enterFinishCollider = true;
    // A camera still following would go to -24.
    moveBall(-20.0f);
    run.frames(5);
    EXPECT_NEAR(camY(), -6.0f, 1e-4f);
}

TEST_F(CameraFollowTest, FinishDuringCatchUpStillDescendsToTheBallThenStops) {
    gc().playerFall = true;
    // Set before the camera has caught up, which must not cut the descent short.
    gc().enterFinishCollider = true;
    run.frames(40, 0.1f);
    EXPECT_TRUE(run.level.follow->reachedTarget());
    EXPECT_LE(camY(), -6.0f);
    // A catch-up step is 0.2 units, so the camera may pass -6 by one step but not by two.
    EXPECT_GT(camY(), -6.3f);
    const float y = camY();
    moveBall(-20.0f);
    run.frames(5);
    EXPECT_FLOAT_EQ(camY(), y);
}

}  // namespace
