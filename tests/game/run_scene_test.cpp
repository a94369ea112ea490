// A whole level written as scene data: every field name the run registers, and a first drop.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneLoader.h"
#include "run_fixture.h"

namespace {

using runtest::RunWorld;

// Loads a full level from its JSON file into the test world and plays its opening, so that wiring
// normally done in code by the fixture is checked as data. Both tests go through load(), then
// reach the objects by name or type. The first checks the state right after loading, the second
// steers the ball by touch and follows the effects of one drop.
class RunSceneTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;

    // The callback writes ok by reference, so loadScene has to run it before returning; if it is
    // not run, the result is false.
    bool load() {
        bool ok = false;
        run.world.loadScene(3, "Level Full", [&](eng::World& w) {
            eng::SceneLoader loader("scenes/level_full.json", runtest::dataDir());
            ok = loader.loadAll();
            if (!ok) {
                // Records the loader's message without stopping the test; the caller's ASSERT_TRUE
                // does that.
                ADD_FAILURE() << loader.error();
                return;
            }
            for (auto& root : loader.takeRoots()) w.adopt(std::move(root));
        });
        return ok;
    }
};

TEST_F(RunSceneTest, LoadsCleanlyAndWiresTheRun) {
    // Created before the load so that it catches what the load itself logs.
    eng::LogCapture log;
    ASSERT_TRUE(load());
    EXPECT_EQ(log.count(eng::LogLevel::Error), 0);
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(gc->activateDistance);
    EXPECT_TRUE(gc->iceFalling);
    EXPECT_FALSE(gc->RevivedAnimator->enabled());
    EXPECT_NEAR(run.world.find("WallLeft")->transform().position().x, -3.3125f, 1e-4f);
    EXPECT_NEAR(run.world.find("FinishCollider")->transform().position().y, -60.0f + 10.0f - 1.31f,
                1e-3f);
    EXPECT_EQ(run.countNamed("Platform"), 5);
}

TEST_F(RunSceneTest, SteeringIntoTheFirstGapStartsTheRun) {
    ASSERT_TRUE(load());
    GameControl& gc = *GameControl::instance.get();
    auto* pool = run.world.findFirst<GroundPool>();
    ASSERT_NE(pool, nullptr);
    // Read from the pool instead of written as a number, because the first platform's x can differ
    // between runs.
    const float gapX = pool->poolEntries()[0]->transform().position().x;
    eng::Camera* cam = eng::Camera::main(run.world);
    // Touches are given in screen coordinates, so the world point goes through the camera first.
    const eng::Vec3 screen = cam->worldToScreen(eng::Vec3{gapX, -3.6f, 0.0f});
    run.touch(1, {screen.x, screen.y});
    ASSERT_TRUE(run.frameUntil([&] { return gc.playerFall; }, 240));
    EXPECT_EQ(gc.currentScore(), 1);
    run.release();
    run.frames(120);
    EXPECT_EQ(run.countNamed("Platform"), 4);  // the first one broke
    EXPECT_GT(gc.currentDistance(), 100);
    EXPECT_LT(run.world.find("Main Camera")->transform().position().y, -1.0f);
    auto* finish = run.world.find("FinishGround")->getComponent<eng::Rigidbody>();
    EXPECT_FLOAT_EQ(finish->velocity().y, 1.5f);
}

}  // namespace
