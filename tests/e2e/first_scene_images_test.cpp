// In a window, the first scene's images are asked for while the engine starts (as soon as the
// scene check has built that scene and the window stands), not by its first frame: when the start
// returns, what the first frame draws is being made already, and only that, not what is hidden.
// A scene whose image cannot be made starts all the same; one that cannot be built stops the start
// with its error, in a window as headless. Needs an X display (Xvfb will do); skipped without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/render.h"
#include "engine/render/SpriteCache.h"
#include "engine/runtime.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::string svg(int w, int h, const char* fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(w) + " " +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + fill + "\"/></svg>\n";
}

// A camera, a backdrop and a hidden sprite in the world, a canvas with a shown badge and a
// hidden panel. Only the backdrop and the badge show in its first frame.
constexpr const char* kScene = R"({"name": "Only", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#203040"}]},
  {"name": "Backdrop", "position": [0, 0, 5],
   "components": [{"type": "SpriteRenderer", "sprite": "sprites/backdrop.svg", "sortingLayer": "Background"}]},
  {"name": "Later", "active": false, "components": [{"type": "SpriteRenderer", "sprite": "sprites/later.svg"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 0}], "children": [
    {"name": "Badge", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [120, 120]},
      {"type": "Image", "sprite": "sprites/badge.svg"}]},
    {"name": "Panel", "active": false, "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
      {"type": "Image", "sprite": "sprites/panel.svg"}]}]}
]})";

struct Case {
    const char* name;
    bool backdropTooBig;  // its size reads, but it is past what the rasteriser takes: it fails
    bool sceneBroken;     // the scene file does not parse
};

class FirstSceneImages : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        eng::setLogToStderr(false);
    }
    void TearDown() override { eng::setLogToStderr(true); }
    void write(const fs::path& rel, const std::string& text) {
        const fs::path p = scratch_.path() / "assets" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    testsupport::ScratchDir scratch_{"ds-first-images"};
};

TEST_P(FirstSceneImages, AskedForWhileTheEngineStartsAndOnlyWhatShows) {
    const Case& c = GetParam();
    write("scenes/build_list.json", R"([{"index": 0, "name": "Only", "file": "scenes/only.json"}])");
    write("scenes/only.json", c.sceneBroken ? std::string(kScene).substr(0, 200) : kScene);
    std::string backdrop = svg(600, 1000, "#3060c0");
    if (c.backdropTooBig) backdrop.insert(backdrop.size() - 7, "<!--" + std::string(40 << 10, 'x') + "-->");
    write("sprites/backdrop.svg", backdrop);
    write("sprites/later.svg", svg(100, 100, "#c03030"));
    write("sprites/badge.svg", svg(100, 100, "#30c030"));
    write("sprites/panel.svg", svg(400, 400, "#c0c030"));

    app::Options o;
    o.scene = 0;
    o.seed = 1;
    o.assetDir = (scratch_.path() / "assets").string();
    o.dataDir = (scratch_.path() / "data").string();
    o.screenWidth = 540;
    o.screenHeight = 960;
    app::App a(o);
    std::string error;
    if (c.sceneBroken) {
        EXPECT_FALSE(a.start(error));
        EXPECT_NE(error.find("scene 0 (Only)"), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(a.start(error)) << error;
    eng::Engine& engine = a.engine();
    ASSERT_NE(engine.renderSystem(), nullptr);
    eng::SpriteCache& cache = engine.renderSystem()->renderer().sprites();
    ASSERT_TRUE(cache.backgroundRasterising());
    // No frame has run, and the images are under way (or made, and waiting to be uploaded).
    EXPECT_TRUE(cache.pending()) << "nothing was asked for before the first frame";
    cache.finishPending();
    const std::string sprites = o.assetDir + "/sprites/";
    EXPECT_EQ(cache.failed(sprites + "backdrop.svg"), c.backdropTooBig);
    const size_t shown = c.backdropTooBig ? 1 : 2;  // the backdrop (unless it failed) and the badge
    EXPECT_EQ(cache.size(), shown) << "asked for more than the first frame shows (the hidden sprite or panel)";

    // The first frames ask for nothing more: they draw what was made while the engine started.
    for (int i = 0; i < 5; ++i) {
        engine.frame(1.0f / 60.0f);
        engine.render();
    }
    cache.finishPending();
    EXPECT_EQ(cache.size(), shown);
    EXPECT_EQ(cache.loads(), shown);
    EXPECT_FALSE(cache.failed(sprites + "later.svg"));
    EXPECT_FALSE(cache.failed(sprites + "panel.svg"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstSceneImages,
                         ::testing::Values(Case{"Whole", false, false}, Case{"AnImageFails", true, false},
                                           Case{"TheSceneIsBroken", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
