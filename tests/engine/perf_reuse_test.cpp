// The buffers and caches that keep steady frames from allocating must not change what is shown
// or loaded: text laid out into reused buffers, line textures refilled in place, sprite sizes
// remembered between loads, and the scene manager's timing of its swaps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRef.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/TextStyle.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"
#include "support/scratch_dir.h"

namespace {

using eng::PlacedText;
using eng::RunStyle;
using eng::TextRun;

// Eight units per character, sixteen high per point of size / 10: enough to tell pieces apart.
eng::Vec2 fakeMeasure(std::string_view s, const RunStyle& st) {
    return {static_cast<float>(s.size()) * 8.0f, st.size * 1.6f};
}

void expectSameLayout(const std::vector<PlacedText>& got, const std::vector<PlacedText>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "piece " << i;
        EXPECT_TRUE(got[i].style == want[i].style) << "piece " << i;
        EXPECT_EQ(got[i].rect, want[i].rect) << "piece " << i;
    }
}

TEST(TextReuse, LayingOutIntoAUsedBufferGivesWhatAFreshLayoutGives) {
    struct Case {
        const char* first;
        const char* second;
        bool wrap;
    };
    // Longer to shorter, more pieces to fewer, wrapped to not, and back.
    const Case cases[] = {
        {"<b>Score</b> <color=red>1234</color> coins\nnext line", "7 km", false},
        {"7 km", "<size=20>big</size> small <b>bold</b>", false},
        {"one two three four five six seven", "alpha beta gamma delta epsilon", true},
        {"short", "a much longer line of words that wraps inside the box", true},
        {"trailing spaces   \n   ", "", false},
    };
    const eng::Rect box{0, 0, 120, 200};
    RunStyle base;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " -> " + c.second);
        std::vector<TextRun> runs;
        std::vector<PlacedText> placed;
        eng::RichText::parse(c.first, base, runs);
        eng::TextLayout::layout(runs, box, eng::TextAnchor::MiddleCenter, fakeMeasure, c.wrap, placed);
        eng::RichText::parse(c.second, base, runs);
        EXPECT_EQ(runs, eng::RichText::parse(c.second, base));
        eng::TextLayout::layout(runs, box, eng::TextAnchor::MiddleCenter, fakeMeasure, c.wrap, placed);
        expectSameLayout(placed, eng::TextLayout::layout(eng::RichText::parse(c.second, base), box,
                                                         eng::TextAnchor::MiddleCenter, fakeMeasure, c.wrap));
    }
}

std::unique_ptr<eng::Window> offscreen(std::string& error) {
    eng::Window::Config cfg;
    cfg.offscreen = true;
    cfg.width = 320;
    cfg.height = 120;
    return eng::Window::create(cfg, error);
}

std::vector<uint32_t> drawLine(eng::Renderer& r, const std::string& text) {
    eng::TextStyle style;
    style.size = 40.0f;
    style.color = eng::Color::hex(0xFFD23F);
    r.beginFrame(eng::Color::hex(0x102030));
    r.drawText(text, {10, 10, 300, 100}, style);
    r.endFrame();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(r.readPixels(px, w, h));
    return px;
}

TEST(TextReuse, AChangingCounterRefillsExpiredLineTexturesAndDrawsTheSamePixels) {
    std::string error;
    auto fresh = offscreen(error);
    auto cycled = offscreen(error);
    ASSERT_TRUE(fresh && cycled) << error;
    const std::vector<uint32_t> want = drawLine(fresh->renderer(), "1234 km");
    ASSERT_GT(fresh->renderer().text().texturesMade(), 0u);

    // A counter drawn for long enough that its first lines expire and come back as spares.
    eng::Renderer& r = cycled->renderer();
    for (int i = 0; i < 200; ++i) drawLine(r, std::to_string(1000 + i * 7) + " km");
    const uint64_t made = r.text().texturesMade();
    const std::vector<uint32_t> got = drawLine(r, "1234 km");
    EXPECT_EQ(r.text().texturesMade(), made) << "the line should have refilled a spare texture";
    EXPECT_EQ(got, want) << "a refilled texture drew different pixels";
    // Lines expire after 120 drawn frames; spares are few. The cache stays bounded.
    EXPECT_LE(r.text().cachedLines(), 125u);
    EXPECT_LT(made, 200u);
}

// Lines asked for in a dry run (a scene being got ready behind its loading screen) are made by
// makePrepared, a budget at a time, not drawn, and kept while the loading screen's own lines
// come and go, so the scene's first frame draws them without making any.
TEST(TextReuse, PreparedLinesAreMadeAheadAndKeptUntilTheSceneShows) {
    std::string error;
    auto w = offscreen(error);
    ASSERT_TRUE(w) << error;
    eng::Renderer& r = w->renderer();
    eng::TextStyle style;
    style.size = 40.0f;
    r.setDryRun(true);
    r.drawText("Play\nLevels", {10, 10, 300, 100}, style);
    r.setDryRun(false);
    EXPECT_TRUE(r.text().preparing());
    EXPECT_EQ(r.text().texturesMade(), 0u) << "nothing is made in the frame that asks";
    r.text().makePrepared(0.0);
    EXPECT_EQ(r.text().texturesMade(), 0u) << "no budget, nothing made";
    r.text().makePrepared(1000.0);
    EXPECT_FALSE(r.text().preparing());
    EXPECT_EQ(r.text().texturesMade(), 2u);
    // The loading screen's percentage, a new line a frame, for longer than idle lines are kept.
    for (int i = 0; i < 150; ++i) drawLine(r, "Loading (" + std::to_string(i) + "%)");
    const uint64_t made = r.text().texturesMade();
    drawLine(r, "Play\nLevels");
    EXPECT_EQ(r.text().texturesMade(), made) << "a prepared line was let go before it was drawn";
}

TEST(SpriteSizeCache, ARewrittenFileIsMeasuredAgain) {
    const testsupport::ScratchDir scratch("ds_sprite_size_cache");
    const auto& dir = scratch.path();
    const std::string path = (dir / "box.svg").string();
    auto write = [&](int w, int h) {
        std::ofstream out(path, std::ios::trunc);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << w << " " << h << "\"></svg>\n";
    };
    write(40, 20);
    std::string error;
    eng::SpriteRef a = eng::SpriteRef::fromFile(path, &error);
    ASSERT_FALSE(a.empty()) << error;
    EXPECT_EQ(a.naturalSize, (eng::Vec2{40, 20}));
    EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{40, 20}));

    // Same length of file, new contents a moment later: the remembered size must not be used.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write(90, 30);
    EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{90, 30}));

    std::filesystem::remove(path);
    EXPECT_TRUE(eng::SpriteRef::fromFile(path, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(SpriteSizeCache, InASameFilesScopeEachFileIsLookedUpOnceAndAfterItAgain) {
    const testsupport::ScratchDir scratch("ds_sprite_size_scope");
    const std::string path = (scratch.path() / "box.svg").string();
    auto write = [&](int w, int h) {
        std::ofstream out(path, std::ios::trunc);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << w << " " << h << "\"></svg>\n";
    };
    write(40, 20);
    std::string error;
    EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{40, 20})) << error;
    {
        const eng::SpriteRef::SameFilesScope scope;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        write(90, 30);
        // The first look in the scope still asks the file; later ones take what it found.
        EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{90, 30}));
        std::filesystem::remove(path);
        EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{90, 30}));
    }
    // Once the scope ends, the file is asked again.
    EXPECT_TRUE(eng::SpriteRef::fromFile(path, &error).empty());
    write(50, 10);
    EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, (eng::Vec2{50, 10}));
}

TEST(SceneSwapTiming, EverySwapIsTimedAndTheLongestKept) {
    eng::World world;
    const testsupport::ScratchDir scratch("ds_swap_timing");
    const auto& dir = scratch.path();
    std::filesystem::create_directories(dir / "scenes");
    {
        std::ofstream(dir / "scenes/a.json") << R"({"name": "A", "objects": [{"name": "One"}]})";
        std::ofstream(dir / "scenes/b.json") << R"({"name": "B", "objects": [{"name": "Two"}, {"name": "Three"}]})";
        std::ofstream(dir / "scenes/build_list.json")
            << R"([{"index": 0, "name": "A", "file": "scenes/a.json"}, {"index": 1, "name": "B", "file": "scenes/b.json"}])";
    }
    eng::SceneManager scenes(world, dir.string());
    ASSERT_TRUE(scenes.loadBuildList());
    EXPECT_EQ(scenes.swapCount(), 0u);
    EXPECT_EQ(scenes.lastSwapMs(), 0.0);

    ASSERT_TRUE(scenes.loadSceneNow(0));
    EXPECT_EQ(scenes.swapCount(), 1u);
    EXPECT_GT(scenes.lastSwapMs(), 0.0);

    // Deferred: built now, swapped at the end of the frame, timed as one change.
    ASSERT_TRUE(scenes.loadScene(1));
    EXPECT_EQ(scenes.swapCount(), 1u);
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(world.sceneName(), "B");
    EXPECT_EQ(scenes.swapCount(), 2u);
    EXPECT_GT(scenes.lastSwapMs(), 0.0);

    // In the background, over several frames.
    scenes.setObjectsPerFrame(1);
    auto load = scenes.loadSceneAsync(0);
    ASSERT_TRUE(load);
    for (int i = 0; i < 10 && !load->isDone(); ++i) world.frame(1.0f / 60.0f);
    EXPECT_EQ(world.sceneName(), "A");
    EXPECT_EQ(scenes.swapCount(), 3u);
    EXPECT_GT(scenes.lastSwapMs(), 0.0);
    EXPECT_GE(scenes.longestSwapMs(), scenes.lastSwapMs());

    // A failed load is not a swap.
    EXPECT_FALSE(scenes.loadSceneNow(7));
    EXPECT_EQ(scenes.swapCount(), 3u);
}

}  // namespace
