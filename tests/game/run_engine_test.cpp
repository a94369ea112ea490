// A level run through the headless engine: scene data from files, the engine's own services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "game/run/GameControl.h"
#include "game/run/GroundPool.h"
#include "run_fixture.h"

namespace {

// Runs whole levels through eng::Engine with scenes from the data directory, in contrast to
// RunWorld, which wires a world by hand. The only piece replaced is the input, which comes from
// hand.
class RunEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
        eng::EngineConfig config;
        config.headless = true;
        config.screenWidth = 1080;
        config.screenHeight = 1920;
        config.assetRoot = runtest::dataDir();
        config.adsMode = "instant,autoclose";
        std::string error;
        engine = eng::Engine::create(config, error);
        // A fatal failure in SetUp makes Google Test skip the test body, so the tests can use
        // engine without checking it.
        ASSERT_TRUE(engine) << error;
        engine->input().setBackend(&hand);
        ASSERT_TRUE(engine->scenes().loadBuildList("scenes/build_list.json"));
    }
    void TearDown() override {
        // Done here and not left to the destructor: hand is declared after engine and is therefore
        // destroyed first, while the engine's input was given a pointer to it.
        engine.reset();
        eng::setLogToStderr(true);
    }
    // The condition is tested before each frame and once more at the end, so it can be called
    // again after it has come true and must not have side effects.
    bool frameUntil(const std::function<bool()>& pred, int n) {
        for (int i = 0; i < n && !pred(); ++i) engine->frame(1.0f / 60.0f);
        return pred();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0f / 60.0f);
    }

    std::unique_ptr<eng::Engine> engine;
    runtest::HandInput hand;
};

TEST_F(RunEngineTest, DropWinAndMoveOnFromTheLastLevelToTheMenu) {
    eng::World& w = engine->world();
    engine->prefs().setInt("Coin", 10);
    ASSERT_TRUE(engine->scenes().loadSceneNow(3));
    ASSERT_EQ(w.sceneName(), "Level Full");
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    // Steer into the first platform's gap from the first frame on.
    eng::SceneObject* first = w.findFirst<GroundPool>()->poolEntries()[0].get();
    ASSERT_NE(first, nullptr);
    const float gapX = first->transform().position().x;
    // The pointer is given in screen coordinates, so the gap's world position goes through the
    // camera first.
    const eng::Vec3 at = eng::Camera::main(w)->worldToScreen(eng::Vec3{gapX, -3.6f, 0.0f});
    hand.next.touches = 1;
    hand.next.pointer = {at.x, at.y};
    ASSERT_TRUE(frameUntil([&] { return gc->playerFall; }, 240));
    // Lifted before the win, since a touch on the win screen moves on and a finger still down
    // could change the scene before the checks below.
    hand.next.touches = 0;
    EXPECT_EQ(gc->currentScore(), 1);

    // Put the ball just above the finish platform and let it land.
    eng::SceneObject* finish = w.find("FinishGround");
    auto* ball = w.find("PlayerParent/Ball")->getComponent<eng::Rigidbody>();
    const eng::Vec3 f = finish->transform().position();
    ball->setPosition({f.x, f.y + 1.0f});
    // Clears the speed from the earlier fall, so the ball drops the last unit from rest.
    ball->setVelocity({0.0f, 0.0f});
    ASSERT_TRUE(frameUntil([&] { return gc->gameWin; }, 120));
    // 10 saved coins plus the 1 point from the gap.
    EXPECT_EQ(engine->prefs().getInt("Coin", 0), 11);
    EXPECT_TRUE(w.find("UI/WinScreen")->activeSelf());

    // A touch moves on: the last level of the list leads to the menu.
    hand.next.touches = 1;
    ASSERT_TRUE(frameUntil([&] { return w.sceneName() == "Menu"; }, 600));
    EXPECT_EQ(w.sceneIndex(), 0);
    // Winning level 3 stores 3 + 1, even though the list has no level after it.
    EXPECT_EQ(engine->prefs().getInt("ReachedLevel", 1), 4);
    EXPECT_EQ(engine->prefs().getInt("Coin", 0), 11);
}

TEST_F(RunEngineTest, DeathThenRetryStartsTheLevelAfresh) {
    eng::World& w = engine->world();
    ASSERT_TRUE(engine->scenes().loadSceneNow(3));
    GameControl* gc = GameControl::instance.get();
    gc->PlayerScored(4);
    gc->playerDead({0.0f, -2.0f});
    EXPECT_EQ(engine->prefs().getInt("Coin", 0), 4);
    EXPECT_TRUE(w.find("UI/DefeatScreen")->activeSelf());
    // The retry loads a scene of the same name, so the name cannot show that it was replaced; the
    // generation number can.
    const uint64_t generation = w.sceneGeneration();
    gc->loadActiveScene();
    // The advert (one retry in two) holds the world until it closes by itself.
    ASSERT_TRUE(frameUntil([&] { return w.sceneGeneration() != generation; }, 600));
    // Fetched again because gc pointed to the controller of the replaced scene.
    GameControl* fresh = GameControl::instance.get();
    EXPECT_EQ(w.sceneName(), "Level Full");
    EXPECT_FALSE(fresh->gameOver);
    EXPECT_EQ(fresh->currentScore(), 0);
    EXPECT_EQ(fresh->revivesSoFar(), 0);
    EXPECT_FALSE(w.find("UI/DefeatScreen")->activeSelf());
}

}  // namespace
