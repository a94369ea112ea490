// The text renderer's line cache: a counter whose text changes every frame keeps only a
// handful of old lines and soon stops making textures, while a few labels that come and go
// keep their lines (and make no texture again) for a good while.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Window.h"

namespace {

std::unique_ptr<eng::Window> offscreen(std::string& error) {
    eng::Window::Config cfg;
    cfg.offscreen = true;
    cfg.width = 320;
    cfg.height = 120;
    return eng::Window::create(cfg, error);
}

void frameWith(eng::Renderer& r, const std::vector<std::string>& texts) {
    eng::TextStyle style;
    style.size = 40.0f;
    r.beginFrame(eng::Color::black());
    for (const std::string& t : texts) r.drawText(t, {10, 10, 300, 100}, style);
    r.endFrame();
}

TEST(TextLineBudget, ACounterKeepsFewLinesAndStopsMakingTextures) {
    std::string error;
    auto w = offscreen(error);
    ASSERT_TRUE(w) << error;
    eng::Renderer& r = w->renderer();
    struct Case {
        const char* what;
        int step;  // frames per counter value
    };
    for (const Case c : {Case{"a new value every frame", 1}, Case{"a new value every third frame", 3}}) {
        SCOPED_TRACE(c.what);
        uint64_t madeAt100 = 0;
        size_t mostLines = 0;
        for (int f = 0; f < 400; ++f) {
            frameWith(r, {std::to_string(10000 + f / c.step * 7) + " m", "Score"});
            if (f == 100) madeAt100 = r.text().texturesMade();
            if (f >= 100) mostLines = std::max(mostLines, r.text().cachedLines());
        }
        EXPECT_LE(mostLines, 24u) << "old counter values pile up";
        EXPECT_LE(r.text().texturesMade() - madeAt100, 2u) << "textures are still being made after the start";
    }
}

TEST(TextLineBudget, AFewLabelsThatComeAndGoKeepTheirLines) {
    std::string error;
    auto w = offscreen(error);
    ASSERT_TRUE(w) << error;
    eng::Renderer& r = w->renderer();
    const std::vector<std::string> labels = {"Retry", "Menu", "Revive", "Tap to continue", "Level 5"};
    for (const std::string& l : labels) frameWith(r, {l});
    const uint64_t made = r.text().texturesMade();
    // Each label again, one per 20 frames: well inside the time an idle line is kept.
    for (int round = 0; round < 3; ++round) {
        for (const std::string& l : labels) {
            for (int f = 0; f < 20; ++f) frameWith(r, {f == 0 ? l : "Score"});
        }
    }
    EXPECT_EQ(r.text().texturesMade(), made + 1) << "only the new 'Score' line should have been made";
}

}  // namespace
