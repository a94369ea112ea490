// A scene loaded in the background, where images are made beside the frames (a window), comes
// in with its images (and the lines of the text it shows) made: what it draws was asked for while the old scene still showed, so
// its first frames draw the scene and make no sprite texture. And the change is timed up to
// the new scene's first presented frame.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/render.h"
#include "engine/render/SpriteCache.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/scratch_dir.h"

namespace {

constexpr float kDelta = 1.0f / 60.0f;
// Frames of the new scene that must make nothing: its fade from black and the level's title.
constexpr int kCheckedFrames = 120;

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Switch {
    int from;
    int to;
};

class SceneSwitchReady : public ::testing::TestWithParam<Switch> {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    testsupport::ScratchDir scratch_{"ds-switch-ready"};
};

TEST_P(SceneSwitchReady, TheNewSceneComesInWithItsImagesMade) {
    const Switch sw = GetParam();
    app::Options o;
    o.headless = true;
    o.scene = sw.from;
    o.seed = 1;
    o.dataDir = scratch_.path().string();
    o.screenshotFile = (scratch_.path() / "unused.png").string();  // an offscreen renderer
    o.screenWidth = 540;
    o.screenHeight = 960;
    app::App a(o);
    std::string error;
    ASSERT_TRUE(a.start(error)) << error;
    eng::Engine& engine = a.engine();
    eng::RenderSystem* rs = engine.renderSystem();
    ASSERT_NE(rs, nullptr);
    eng::SpriteCache& cache = rs->renderer().sprites();
    cache.setBackgroundRasterising(true);  // as in a window
    auto frame = [&] {
        engine.frame(kDelta);
        engine.render();
    };
    // The old scene on screen, its images made.
    for (int i = 0; i < 5; ++i) frame();
    cache.finishPending();
    frame();

    eng::SceneManager& scenes = engine.scenes();
    auto load = scenes.loadSceneAsync(sw.to);
    ASSERT_NE(load, nullptr);
    load->allowSceneActivation = false;
    const double giveUp = nowMs() + 20000.0;
    while (!load->ready() && !load->isDone() && nowMs() < giveUp) frame();
    ASSERT_TRUE(load->ready()) << load->error();
    // Allowed at once: the images it asked for when it became ready are still being made.
    load->allowSceneActivation = true;
    const uint64_t swaps = scenes.swapCount();
    int framesHeld = 0;
    while (scenes.swapCount() == swaps && nowMs() < giveUp) {
        engine.frame(kDelta);
        if (scenes.swapCount() != swaps) break;
        ++framesHeld;
        engine.render();
    }
    ASSERT_NE(scenes.swapCount(), swaps) << "the scene never came in";
    EXPECT_EQ(engine.world().sceneIndex(), sw.to);
    EXPECT_GT(framesHeld, 0) << "it came in before its images could have been made";
    EXPECT_FALSE(rs->spritesPending()) << "it came in with images still being made";

    // Its first presented frame, timed: the change counts the frame's drawing and presenting.
    const uint64_t madeBefore = rs->spriteTexturesMade();
    const uint64_t linesBefore = rs->textLinesMade();
    const double renderStart = nowMs();
    engine.render();
    const double renderMs = nowMs() - renderStart;
    EXPECT_GE(engine.lastSwitchMs(), scenes.lastSwapMs() + renderMs * 0.99);
    EXPECT_GT(rs->stats().drawCalls, 0);
    int worldSprites = rs->stats().sprites;
    for (int i = 1; i < kCheckedFrames; ++i) {
        frame();
        worldSprites = std::max(worldSprites, rs->stats().sprites);
    }
    EXPECT_EQ(rs->spriteTexturesMade() - madeBefore, 0u)
        << "sprite textures were made in the new scene's first " << kCheckedFrames << " frames";
    // The menu's labels were made behind the loading screen too (a level makes the lines its
    // start wrote, its number, the score and the distance, and its counters change).
    if (sw.to == 0) {
        EXPECT_EQ(rs->textLinesMade() - linesBefore, 0u)
            << "text lines were made in the menu's first " << kCheckedFrames << " frames";
    }
    if (sw.to >= 1) EXPECT_GT(worldSprites, 10) << "the level's world sprites are drawn";
}

INSTANTIATE_TEST_SUITE_P(Switches, SceneSwitchReady,
                         ::testing::Values(Switch{0, 5}, Switch{0, 1}, Switch{5, 0}, Switch{12, 13}, Switch{44, 45}),
                         [](const ::testing::TestParamInfo<Switch>& p) {
                             return "Scene" + std::to_string(p.param.from) + "To" + std::to_string(p.param.to);
                         });

}  // namespace
