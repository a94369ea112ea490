// The ball: steering law, speed upgrade, lightning phases, bounce, finish contact, magnet.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/pickups/AddPoint.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// Checks the ball in two ways: the steering formula alone, as a static function with plain
// numbers, and the live ball in a built level, stepped in frames of 0.02 s. The live tests set up
// a level, give the ball a velocity or hold a touch, run some frames and then read the body's
// velocity, the sounds played or the saved prefs. Most of them switch gravity off first, so that a
// change of speed can be traced to the one effect under test.
TEST(PlayerSteeringLaw, ForceTowardsThePointer) {
    struct Case {
        const char* what;
        float ballX, vx, vy, pointerX, toVel, maxForce;
        float expected;
    };
    // The distance times toVel, capped at 15, is the wanted sideways speed; the wanted vertical
    // speed is 0. The error times the gain of 5 is the force, and its length as a vector is cut to
    // maxForce. First case: 2 x 4 = 8 wanted, error (8, 4), force (40, 20) of length 44.72, scaled
    // down to 40, which leaves 35.777 sideways. Far away: 50 x 4 = 200 is capped to 15, and (15 -
    // 14) x 5 = 5.
    const Case cases[] = {
        {"falling: the vertical error eats into the limit", 0, 0, -4, 2, 4.0f, 40, 35.777f},
        {"not falling: the full limit", 0, 0, 0, 2, 4.0f, 40, 40.0f},
        {"to the left", 1, 0, -4, -1, 4.0f, 40, -35.777f},
        {"small distance: below the limit", 0, 0, 0, 0.1f, 4.0f, 40, 2.0f},
        {"already moving the right way", 0, 7, 0, 2, 4.0f, 40, 5.0f},
        {"far away: target speed capped at 15, then the force", 0, 14, 0, 50, 4.0f, 80, 5.0f},
        {"level 5: under its limit", 0, 0, 0, 1.5f, 8.0f, 80, 60.0f},
        {"level 5: target speed capped", 0, 0, 0, 3, 8.0f, 80, 75.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float f = Player::steeringForceX({c.ballX, 0}, {c.vx, c.vy}, {c.pointerX, 0}, c.toVel,
                                               15.0f, 5.0f, c.maxForce);
        EXPECT_NEAR(f, c.expected, 1e-3f);
    }
}

// Fixture for the live ball. A test may build several levels in a row with the same world and
// prefs.
class RunPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
    // Both helpers look the object up on each call, so they follow a rebuilt level. They
    // dereference pointers, so a level has to be built first.
    GameControl& gc() { return *run.level.control; }
    eng::Rigidbody& ball() { return *run.level.ballBody; }

    // A level without the pool, the ball floating at (0, -2) until a test lets it fall.
    void buildFloating(const std::function<void(runtest::Level&)>& more = {}) {
        LevelOptions opt;
        opt.withPool = false;
        opt.tweak = [more](runtest::Level& L) {
            // Gravity is switched off before the test's own tweak runs, so that tweak can turn it
            // on again, as the dash test does.
            L.ballBody->gravityScale = 0.0f;
            if (more) more(L);
        };
        run.buildLevel(opt);
    }
    // A static slab tagged tag whose origin sits at (x, y).
    static eng::SceneObject& slab(eng::World& w, const std::string& tag, float x, float y,
                                 eng::Vec2 size) {
        // No Rigidbody is added, so the slab stays where it is put when the ball hits it.
        auto& o = w.createObject("Slab " + tag);
        o.tag = tag;
        o.transform().setPosition(eng::Vec3{x, y, 0.0f});
        o.addComponent<eng::BoxCollider>().size = size;
        return o;
    }
};

TEST_F(RunPlayerTest, SpeedUpgradeSetsTheSteeringStrength) {
    struct Case {
        int level;  // 0: absent
        float toVel, maxForce;
    };
    // An absent level counts as level 1. Values outside 1 to 5 are not clamped to the nearest
    // level: both 6 and -2 give 2.5 and 40, which steers more weakly than level 1.
    const Case cases[] = {{0, 4.0f, 40}, {1, 4.0f, 40}, {2, 4.5f, 50}, {3, 5.5f, 60},
                          {4, 6.5f, 70}, {5, 8.0f, 80}, {6, 2.5f, 40}, {-2, 2.5f, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Clears the level saved by the case before, so that the case with 0 really finds no
        // entry.
        run.prefs.deleteAll();
        if (c.level) run.prefs.setInt("SpeedLevel", c.level);
        run.buildLevel();
        EXPECT_FLOAT_EQ(run.level.player->toVel, c.toVel);
        EXPECT_FLOAT_EQ(run.level.player->maxForce, c.maxForce);
        EXPECT_FLOAT_EQ(run.level.player->maxVel, 15.0f);
        EXPECT_FLOAT_EQ(run.level.player->gain, 5.0f);
    }
}

TEST_F(RunPlayerTest, TakesTheSelectedSkinsImage) {
    run.buildLevel();
    // The skin is written after the first build and reaches the ball's sprite in the second, so
    // the selection has to survive the rebuild of a level.
    ChosenBall::instance->ballSkin.BallImage = eng::SpriteRef{"/skins/king.svg", {100, 100}, {}};
    run.buildLevel();
    EXPECT_EQ(run.level.playerSprite->sprite.path, "/skins/king.svg");
}

TEST_F(RunPlayerTest, HeldPointerPullsTheBallSideways) {
    buildFloating();
    run.frames(5, 0.02f);
    EXPECT_FLOAT_EQ(ball().velocity().x, 0.0f);  // nothing held: no steering
    run.touch(1, {1080.0f, 960.0f});             // right edge of the screen, x 2.8125
    run.frames(10, 0.02f);
    EXPECT_GT(ball().velocity().x, 0.5f);
    EXPECT_GT(ball().position().x, 0.0f);
    EXPECT_NEAR(run.level.player->lastTouchPosition().x, 2.8125f, 1e-3f);
    // The same finger moves to the left edge, x -2.8125. The ball still moves right at this point,
    // so the pull has to brake it before it can turn.
    run.touch(1, {0.0f, 960.0f});
    run.frames(20, 0.02f);  // turns round, before it reaches the left wall
    EXPECT_LT(ball().velocity().x, -1.0f);
}

// The live pull, not only the law: one physics step's change of the ball's sideways speed is the
// law's force for the ball's own position and velocity. A fall eats into the force limit, so a
// live call that passes the wrong velocity (none, or the sideways part only) pulls harder.
TEST_F(RunPlayerTest, EachStepPullsWithTheLawsForceForTheBallsOwnVelocity) {
    buildFloating();
    const Player& p = *run.level.player;
    run.touch(1, {1080.0f, 960.0f});  // right edge of the screen, x 2.8125
    ball().setVelocity({1.0f, -4.0f});
    // The first step turns the touch into lastTouchPosition. The state read after it is what the
    // next step starts from, so the law can be worked out in advance for that step.
    run.frame(0.02f);
    const eng::Vec2 pos = ball().position();
    const eng::Vec2 vel = ball().velocity();
    // The target takes the ball's own height, so the height of the finger adds nothing to the
    // force.
    const eng::Vec2 target{p.lastTouchPosition().x, pos.y};
    ASSERT_NEAR(target.x, 2.8125f, 1e-3f);
    ASSERT_LT(vel.y, -3.9f);  // still falling (no gravity: only the speed it was given)
    // With a mass of 1 the ball now moves at about 1.7 sideways, with about 11.1 wanted. The error
    // of about (9.4, 4) exceeds the limit and leaves roughly 37 sideways, while a law that ignores
    // the fall gives the full 40.
    const float law = Player::steeringForceX(pos, vel, target, p.toVel, p.maxVel, p.gain, p.maxForce);
    const float lawWithoutTheFall =
        Player::steeringForceX(pos, {vel.x, 0.0f}, target, p.toVel, p.maxVel, p.gain, p.maxForce);
    const float lawStandingStill =
        Player::steeringForceX(pos, {0.0f, 0.0f}, target, p.toVel, p.maxVel, p.gain, p.maxForce);
    ASSERT_GT(lawWithoutTheFall - law, 0.05f * law);  // the case tells the faults apart
    ASSERT_GT(lawStandingStill - law, 0.05f * law);

    run.frame(0.02f);
    // Change of speed times mass over time gives back the force that acted in this one step. The
    // tolerance of 1 percent is well below the 5 percent that separates the wrong velocities
    // above.
    const float pulled = (ball().velocity().x - vel.x) * ball().mass / 0.02f;
    EXPECT_NEAR(pulled, law, 0.01f * law);
}

TEST_F(RunPlayerTest, PointerRightAboveTheBallStopsItsSidewaysMotionButNotItsFall) {
    buildFloating([](runtest::Level& L) { L.ballBody->gravityScale = 1.0f; });
    ball().setVelocity({3.0f, -2.0f});
    run.touch(1, {540.0f, 960.0f});  // world x 0, where the ball is
    run.frame(0.02f);
    // The speed is set to exactly 0 instead of being braked by the law, which would give only (0 -
    // 3) x 5 = -15 here and take several steps.
    EXPECT_FLOAT_EQ(ball().velocity().x, 0.0f);
    EXPECT_LT(ball().velocity().y, -2.0f);  // gravity went on
}

TEST_F(RunPlayerTest, DashPushesAndSlowDownHoldsTheFallSpeed) {
    buildFloating([](runtest::Level& L) { L.ballBody->gravityScale = 1.0f; });
    gc().lightningSpeed = 5.0f;
    gc().activateLightning();
    run.frames(50, 0.02f);  // 1 s of dash: (5 - 9.81) per second
    EXPECT_NEAR(ball().velocity().y, -4.81f, 0.05f);
    // Switches from the dash to the slow-down phase. The ball falls at about 4.81 now, so the
    // first step already has to jump to the held speed; after that the speed must not build up
    // from step to step.
    gc().lightningAbilityBuffer = true;
    for (int i = 0; i < 10; ++i) {
        run.frame(0.02f);
        // Set to -9.81 before each step; the step's own gravity adds one step's worth.
        EXPECT_NEAR(ball().velocity().y, -9.81f - 9.81f * 0.02f, 1e-3f);
    }
}

TEST_F(RunPlayerTest, BouncesOnTopOfAPlatformOnly) {
    LevelOptions opt;
    opt.withPool = false;
    opt.tweak = [](runtest::Level& L) {
        // The top of the slab is at -3.6 + 0.15 = -3.45, below the ball's start at -2, so the ball
        // lands on it by falling.
        slab(*L.ball->world(), "Ground", 0.0f, -3.6f, {2.0f, 0.3f});
    };
    run.buildLevel(opt);
    run.clearSounds();
    ASSERT_TRUE(run.frameUntil([&] { return run.played("Bounce") == 1; }, 120, 0.02f));
    // Read in the frame of the contact, before the force has acted. The margin of 4 below the
    // expected 6 leaves room for one step of gravity, about 0.2.
    const float vyAfterContact = ball().velocity().y;
    run.frame(0.02f);  // the bounce force acts through the next step: 300 x 0.02 = +6
    EXPECT_GT(ball().velocity().y, vyAfterContact + 4.0f);
    EXPECT_EQ(run.played("Bounce"), 1);
}

TEST_F(RunPlayerTest, NoBounceFromTheSideOrOtherTags) {
    struct Case {
        const char* tag;
        eng::Vec2 at;
        eng::Vec2 size;
        eng::Vec2 velocity;
    };
    // Each velocity carries the ball into its slab well within the 1.2 s that are run. For the
    // slab at the side the gap is 0.75 - 0.25 = 0.5 units, covered at speed 4 in about 0.125 s, so
    // a missing bounce is not just a missed contact.
    const Case cases[] = {
        {"Ground", {1.0f, -2.0f}, {0.5f, 2.0f}, {4.0f, 0.0f}},     // from the side, same height
        {"Ground", {0.0f, -1.0f}, {2.0f, 0.3f}, {0.0f, 4.0f}},     // from below
        {"Untagged", {0.0f, -3.6f}, {2.0f, 0.3f}, {0.0f, -4.0f}},  // on top, not a platform
        {"Wall", {0.0f, -3.6f}, {2.0f, 0.3f}, {0.0f, -4.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.at.x) + "," +
                     std::to_string(c.at.y));
        buildFloating(
            [&](runtest::Level& L) { slab(*L.ball->world(), c.tag, c.at.x, c.at.y, c.size); });
        ball().setVelocity(c.velocity);
        run.clearSounds();
        run.frames(60, 0.02f);
        EXPECT_EQ(run.played("Bounce"), 0);
        // A touch of these slabs must not count as reaching the finish either.
        EXPECT_FALSE(gc().gameWin);
    }
}

TEST_F(RunPlayerTest, LandingOnTheFinishPlatformWinsOnce) {
    LevelOptions opt;
    opt.withPool = false;
    opt.tweak = [](runtest::Level& L) {
        L.finishGround->transform().setPosition(eng::Vec3{0.0f, -3.6f, 0.0f});
        L.finishGround->getComponent<eng::BoxCollider>()->bounciness =
            0.8f;  // lands more than once
    };
    run.buildLevel(opt);
    // Points scored before the landing make a repeated win visible: the 6 would be banked again at
    // the next contact and the saved total would be 12.
    gc().PlayerScored(6);
    ASSERT_TRUE(run.frameUntil([&] { return gc().gameWin; }, 120, 0.02f));
    EXPECT_TRUE(run.level.winScreen->activeSelf());
    // Gives the bouncy platform 2.4 s for further contacts after the win; coins and sound must
    // still be counted once.
    run.frames(120, 0.02f);
    EXPECT_EQ(run.prefs.getInt("Coin", 0), 6);
    EXPECT_EQ(run.played("Win Sound"), 1);
}

TEST_F(RunPlayerTest, MagnetPullsOnlyCoinsInReachOnItsLayers) {
    struct Coin {
        const char* name;
        eng::Vec2 at;
        bool isCoin;
        int layer;
        bool pulled;
    };
    // The ball is at (0, -2) and the reach is 2. The far coin is 4 away; the last two are about
    // 1.5 away, so each fails for a single reason, the missing AddPoint or the layer.
    const Coin coins[] = {
        {"near coin", {1.5f, -2.0f}, true, 8, true},
        {"coin below", {0.0f, -3.5f}, true, 8, true},
        {"far coin", {0.0f, 2.0f}, true, 8, false},
        {"not a coin", {-1.5f, -2.0f}, false, 8, false},
        {"other layer", {-1.2f, -1.0f}, true, 3, false},
    };
    buildFloating([&](runtest::Level& L) {
        L.player->radiusMagnet = 2.0f;
        // The layer setting is a bit mask, so layer 8 is bit 8 and layer 3 is left out.
        L.player->layerMagnet = 1 << 8;
        eng::World& w = *L.ball->world();
        for (const Coin& c : coins) {
            auto& o = w.createObject(c.name);
            o.layer = c.layer;
            o.transform().setPosition(eng::Vec3{c.at.x, c.at.y, 0.0f});
            // Without gravity the objects stay at rest until something pulls them, so any speed
            // measured later comes from the magnet.
            o.addComponent<eng::Rigidbody>().gravityScale = 0.0f;
            auto& box = o.addComponent<eng::CircleCollider>();
            box.isTrigger = true;
            box.radius = 0.2f;
            if (c.isCoin) o.addComponent<AddPoint>().Score = 1.0f;
        }
    });
    run.frames(3, 0.02f);
    EXPECT_TRUE(run.countNamed("near coin") == 1);  // not collected yet, only moved
    for (const Coin& c : coins) {
        SCOPED_TRACE(c.name);
        // Before the magnet is switched on, being in reach is not enough to move a coin.
        EXPECT_EQ(run.named(c.name)[0]->getComponent<eng::Rigidbody>()->velocity().lengthSquared(),
                  0.0f);
    }
    gc().activateMagnet();
    run.frames(3, 0.02f);
    const eng::Vec2 ballAt = ball().position();
    for (const Coin& c : coins) {
        SCOPED_TRACE(c.name);
        const eng::Vec2 v = run.named(c.name)[0]->getComponent<eng::Rigidbody>()->velocity();
        if (c.pulled) {
            const eng::Vec2 toBall = ballAt - c.at;
            // A positive dot product means the coin moves towards the ball. This checks the
            // direction only and leaves the strength of the pull open.
            EXPECT_GT(eng::Vec2::dot(v, toBall), 0.0f);
        } else {
            EXPECT_EQ(v.lengthSquared(), 0.0f);
        }
    }
}

}  // namespace
