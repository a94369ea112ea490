// A steady frame allocates nothing: global operator new is counted over 120 frames of a scene
// that has settled, through the headless engine, with and without the offscreen render path.
// Not counted, because something new appears in them: frames in which the game builds an
// object (a coin's burst from a template) and the frame after, in which it starts (told apart
// by the world's list of live objects), and frames that make a texture (a sprite's first
// rasterisation, a text line with no spare texture to refill). The bot that plays the levels
// in CI is held to the same over its own decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bot/BotPilot.h"
#include "bench/AllocCounter.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"

namespace {

// A finger held on the screen, swaying left and right: drags through the UI routing and a
// ball steered across the level.
class SwayingFinger : public eng::InputBackend {
public:
    bool holding = false;
    float width = 540.0f;
    long frame = 0;
    void poll(eng::InputFrame& out) override {
        ++frame;
        out.touches = holding ? 1 : 0;
        out.pointer = {width * (0.5f + 0.35f * std::sin(static_cast<float>(frame) * 0.05f)), width * 0.5f};
        out.keysPressed = 0;
    }
};

struct Case {
    const char* name;
    bool level;  // the shipped first level, else the engine demo
    bool render;
    bool finger;
    int settleFrames;
    int width;  // the screen is width x (width * 16 / 9)
    // A real window (an X display is needed): events pumped, the window's own renderer,
    // frames presented, sound through the audio device. What the graphics driver allocates
    // for itself is not operator new and is not counted.
    bool window = false;
};

// The live objects by handle: a frame that built or removed one changes the list.
std::vector<eng::ObjectHandle> objectsOf(eng::World& w) {
    std::vector<eng::ObjectHandle> out;
    w.forEachObject([&out](eng::SceneObject& o) { out.push_back(o.handle()); });
    return out;
}

class AllocSteadyFrameTest : public ::testing::TestWithParam<Case> {};

TEST_P(AllocSteadyFrameTest, SettledSceneFramesAllocateNothing) {
    if (!alloccount::kCounting) GTEST_SKIP() << "allocations are not counted in sanitizer builds";
    const Case& c = GetParam();
    if (c.window && (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))) GTEST_SKIP() << "no X display";
    eng::setLogToStderr(false);
    eng::EngineConfig config;
    config.headless = !c.window;
    config.render = c.render;
    // The demo at a quarter of the pixels: the software renderer's fill rate would dominate
    // the test's time.
    config.screenWidth = c.width;
    config.screenHeight = c.width * 16 / 9;
    config.adsMode = "instant,autoclose";
    std::string error;
    auto engine = eng::Engine::create(config, error);
    ASSERT_TRUE(engine) << error;
    SwayingFinger finger;
    finger.holding = c.finger;
    finger.width = static_cast<float>(c.width);
    engine->input().setBackend(&finger);
    eng::SceneManager& scenes = engine->scenes();
    int index = 0;
    if (c.level) {
        ASSERT_TRUE(scenes.loadBuildList("scenes/build_list.json"));
        index = scenes.indexOf("Level 1");
        ASSERT_GE(index, 0);
    } else {
        auto list = eng::BuildList::parse(
            nlohmann::json::parse(R"([{"index": 0, "name": "Demo", "file": "scenes/demo.json"}])"), "demo", error);
        ASSERT_TRUE(list) << error;
        scenes.setBuildList(std::move(*list));
    }
    ASSERT_TRUE(scenes.loadSceneNow(index));
    eng::World& world = engine->world();
    auto texturesMade = [&]() -> uint64_t {
        eng::RenderSystem* rs = engine->renderSystem();
        return rs ? rs->renderer().sprites().loads() + rs->renderer().text().texturesMade() : 0;
    };
    auto frame = [&] {
        if (c.window) eng::pumpEvents(*engine);
        engine->frame(1.0f / 60.0f);
        if (c.render) engine->render();
    };
    // Settle without drawing, then draw long enough for every texture to be made and for the
    // text renderer's line cache to have let go of its first lines (after 120 drawn frames):
    // from then on a counter that changes every frame takes back expired lines.
    for (int i = 0; i < c.settleFrames; ++i) engine->frame(1.0f / 60.0f);
    for (int i = 0; c.render && i < 130; ++i) frame();

    // DS_ALLOC_TRACE=1: break on alloccount::traced in a debugger to see where frames allocate.
    const char* trace = std::getenv("DS_ALLOC_TRACE");
    const bool tracing = trace && *trace && *trace != '0';
    const uint64_t generation = world.sceneGeneration();
    uint64_t steadyAllocs = 0;
    int steadyFrames = 0;
    bool objectsChanged = false;
    for (int i = 0; i < 120; ++i) {
        const std::vector<eng::ObjectHandle> before = objectsOf(world);
        const uint64_t textures = texturesMade();
        const uint64_t news = alloccount::news();
        alloccount::setTracing(tracing);
        frame();
        alloccount::setTracing(false);
        const uint64_t made = alloccount::news() - news;
        // Not counted: a frame that built or removed an object, and the next one, in which
        // a new object starts (a burst emits its particles).
        const bool changedBefore = objectsChanged;
        objectsChanged = objectsOf(world) != before;
        if (objectsChanged || changedBefore) continue;
        // Nor a frame that made a texture: a sprite seen for the first time (or at a new
        // size), a line of text for which no expired line's texture would do.
        if (texturesMade() != textures) continue;
        steadyAllocs += made;
        ++steadyFrames;
    }
    eng::setLogToStderr(true);
    ASSERT_EQ(world.sceneGeneration(), generation) << "the scene changed while counting";
    // Enough frames left to mean something (a busy stretch of a level makes textures often).
    EXPECT_GE(steadyFrames, 50) << "too few frames in which nothing new appeared";
    EXPECT_EQ(steadyAllocs, 0u) << "operator new calls over " << steadyFrames << " steady frames";
}

INSTANTIATE_TEST_SUITE_P(Scenes, AllocSteadyFrameTest,
                         ::testing::Values(Case{"DemoHeadless", false, false, false, 360, 270},
                                           Case{"DemoRendered", false, true, true, 360, 270},
                                           Case{"LevelHeadless", true, false, true, 240, 540},
                                           Case{"LevelRendered", true, true, true, 240, 540},
                                           Case{"LevelInAWindow", true, true, true, 240, 540, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The bot as the game's input, counting what its own decisions allocate: the reading of the
// screen and the look-ahead behind every steering choice.
class CountingBot : public eng::InputBackend {
public:
    explicit CountingBot(eng::World& world) : pilot(world) {}
    void poll(eng::InputFrame& out) override {
        const uint64_t news = alloccount::news();
        out = pilot.decide();
        const uint64_t made = alloccount::news() - news;
        if (counting) {
            allocs += made;
            ++frames;
            if (out.touches > 0) ++steered;
        }
    }
    app::BotPilot pilot;
    bool counting = false;
    uint64_t allocs = 0;
    int frames = 0, steered = 0;
};

// A steady frame of the bot allocates nothing, on a busy level (saws, traps, ice) as on the first:
// only its first frames in a scene may size its lists.
TEST(BotSteadyFrame, DecidingAllocatesNothing) {
    if (!alloccount::kCounting) GTEST_SKIP() << "allocations are not counted in sanitizer builds";
    for (const char* level : {"Level 1", "Level 45"}) {
        SCOPED_TRACE(level);
        eng::setLogToStderr(false);
        eng::EngineConfig config;
        config.headless = true;
        config.render = false;
        config.screenWidth = 540;
        config.screenHeight = 960;
        config.adsMode = "instant,autoclose";
        std::string error;
        auto engine = eng::Engine::create(config, error);
        ASSERT_TRUE(engine) << error;
        CountingBot bot(engine->world());
        engine->input().setBackend(&bot);
        eng::SceneManager& scenes = engine->scenes();
        ASSERT_TRUE(scenes.loadBuildList("scenes/build_list.json"));
        const int index = scenes.indexOf(level);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(scenes.loadSceneNow(index));
        // Past the bot's wait before its first touch and well into the fall.
        for (int i = 0; i < 120; ++i) engine->frame(1.0f / 60.0f);
        const uint64_t generation = engine->world().sceneGeneration();
        bot.counting = true;
        for (int i = 0; i < 600 && engine->world().sceneGeneration() == generation; ++i) engine->frame(1.0f / 60.0f);
        bot.counting = false;
        eng::setLogToStderr(true);
        EXPECT_GE(bot.steered, 300) << "the bot steered in too few of " << bot.frames << " frames";
        EXPECT_EQ(bot.allocs, 0u) << "operator new calls over " << bot.frames << " bot frames";
    }
}

}  // namespace
