#pragma once
// The scenes the benchmarks run: the engine demo, and a level (the shipped first level once it
// is in the build list, otherwise the test suite's complete level fixture).
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"

namespace bench {

enum class SceneKind { Demo, Level };

// A finger that holds the screen and sways left and right, as a player steering the ball.
class SwayingFinger : public eng::InputBackend {
public:
    eng::Vec2 screen{540, 960};
    bool holding = false;
    long frame = 0;
    void poll(eng::InputFrame& out) override {
        ++frame;
        out.touches = holding ? 1 : 0;
        const float phase = static_cast<float>(frame) * 0.05f;
        out.pointer = {screen.x * (0.5f + 0.35f * std::sin(phase)), screen.y * 0.3f};
        out.keysPressed = 0;
    }
};

struct SceneRun {
    std::unique_ptr<eng::Engine> engine;
    SwayingFinger finger;
    int index = 0;
    std::string what;  // which scene file, for the log
};

inline std::string levelFile() { return std::string(DS_ASSET_DIR) + "/scenes/level_01.json"; }

// The shipped first level when the asset build list names it, else the test fixture level.
inline bool shippedLevelListed() {
    std::string error;
    auto list = eng::BuildList::load("scenes/build_list.json", DS_ASSET_DIR, error);
    if (!list) return false;
    for (const auto& e : list->entries()) {
        if (e.file == "scenes/level_01.json") return std::filesystem::exists(levelFile());
    }
    return false;
}

// Builds the engine and loads the scene. False and a reason on failure. windowed: a real
// window with its renderer and the audio device, as the game runs for a player (then render
// is implied).
inline bool startScene(SceneRun& run, SceneKind kind, bool render, std::string& error, bool windowed = false) {
    eng::EngineConfig config;
    config.headless = !windowed;
    config.render = render || windowed;
    config.adsMode = "instant,autoclose";
    const bool shippedLevel = kind == SceneKind::Level && shippedLevelListed();
    if (kind == SceneKind::Level && !shippedLevel) config.assetRoot = std::string(DS_TEST_DATA) + "/game/run";
    run.engine = eng::Engine::create(config, error);
    if (!run.engine) return false;
    run.finger.screen = {static_cast<float>(config.screenWidth), static_cast<float>(config.screenHeight)};
    run.engine->input().setBackend(&run.finger);
    eng::SceneManager& scenes = run.engine->scenes();
    if (kind == SceneKind::Demo) {
        auto list = eng::BuildList::parse(
            nlohmann::json::parse(R"([{"index": 0, "name": "Demo", "file": "scenes/demo.json"}])"), "demo", error);
        if (!list) return false;
        scenes.setBuildList(std::move(*list));
        run.index = 0;
        run.what = "assets/scenes/demo.json";
    } else {
        if (!scenes.loadBuildList()) {
            error = "no build list";
            return false;
        }
        run.index = -1;
        const std::string wanted = shippedLevel ? "scenes/level_01.json" : "scenes/level_full.json";
        for (const auto& e : scenes.buildList().entries()) {
            if (e.file == wanted) run.index = e.index;
        }
        if (run.index < 0) {
            error = wanted + " is not in the build list";
            return false;
        }
        run.what = shippedLevel ? "assets/scenes/level_01.json" : "tests/data/game/run/scenes/level_full.json";
    }
    if (!scenes.loadSceneNow(run.index)) {
        error = "scene " + run.what + " did not load";
        return false;
    }
    return true;
}

// The live objects by handle: a frame that built or removed one changes the list.
inline std::vector<eng::ObjectHandle> objectsOf(eng::World& w) {
    std::vector<eng::ObjectHandle> out;
    w.forEachObject([&out](eng::SceneObject& o) { out.push_back(o.handle()); });
    return out;
}

// Textures made so far by the sprite cache and the text renderer (0 without rendering).
inline uint64_t texturesMade(SceneRun& run) {
    eng::RenderSystem* rs = run.engine->renderSystem();
    return rs ? rs->renderer().sprites().loads() + rs->renderer().text().texturesMade() : 0;
}

inline void frame(SceneRun& run, bool render) {
    if (run.engine->window() && !run.engine->config().headless) eng::pumpEvents(*run.engine);
    run.engine->frame(1.0f / 60.0f);
    if (render) run.engine->render();
}

}  // namespace bench
