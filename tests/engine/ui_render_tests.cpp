// The UI drawn for real on an offscreen target: images show their colour, fills and group
// alpha change what covers the pixels, a label puts ink where it stands and nowhere else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

using eng::Color;
using eng::Rect;

class UiRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        eng::Window::Config config;
        config.offscreen = true;
        config.width = 200;
        config.height = 200;
        window = eng::Window::create(config, error);
        ASSERT_TRUE(window) << error;
        world.setService<eng::Screen>(&window->screen());
        renderSystem = std::make_unique<eng::RenderSystem>(window->renderer());
        renderSystem->fallbackBackground = Color::black();
        ui.attach(*renderSystem);
        canvas = &world.createObject("Canvas");
        canvas->addComponent<eng::Canvas>();
    }
    eng::SceneObject& element(const char* name, Rect r, eng::SceneObject* parent = nullptr) {
        auto& o = world.createObject(name, parent ? parent : canvas);
        auto& rt = o.addComponent<eng::RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = r.min();
        rt.sizeDelta = r.size();
        return o;
    }
    Color at(int x, int y) { return window->renderer().pixel(x, y); }
    // Pixels in [x0, x1) x [y0, y1) brighter than the black background.
    int inked(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color c = at(x, y);
                n += (c.r + c.g + c.b) > 0.3f;
            }
        }
        return n;
    }
    std::unique_ptr<eng::Window> window;
    eng::World world;
    eng::UiSystem ui{world};
    std::unique_ptr<eng::RenderSystem> renderSystem;
    eng::SceneObject* canvas = nullptr;
};

void expectColorNear(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 0.02f);
    EXPECT_NEAR(a.g, b.g, 0.02f);
    EXPECT_NEAR(a.b, b.b, 0.02f);
}

TEST_F(UiRenderTest, AnOpaquePictureOverTheWholeScreenHidesTheWorldYetItsImagesAreAskedFor) {
    const std::string data = std::string(DS_TEST_DATA) + "/render/";
    auto& camera = world.createObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().setPosition({0, 0, -10});
    camera.addComponent<eng::Camera>().backgroundColor = Color::black();
    auto& ball = world.createObject("Ball").addComponent<eng::SpriteRenderer>();
    ball.sprite = eng::SpriteRef::fromFile(data + "white_square.svg");
    auto& cover = element("Cover", {0, 0, 200, 200}).addComponent<eng::Image>();
    struct Case {
        const char* sprite;  // null: a plain fill
        float alpha;
        Rect area;
        bool hides;
    } cases[] = {
        {nullptr, 1.0f, {0, 0, 200, 200}, true},
        {nullptr, 0.5f, {0, 0, 200, 200}, false},         // the world shows through
        {nullptr, 1.0f, {0, 0, 200, 199}, false},         // a row of the world is uncovered
        {"red_square.svg", 1.0f, {0, 0, 200, 200}, true},  // every pixel of it opaque
        {"red_disc.svg", 1.0f, {0, 0, 200, 200}, false},   // the world shows at its corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite ? c.sprite : "fill") + " at alpha " + std::to_string(c.alpha));
        cover.sprite = c.sprite ? eng::SpriteRef::fromFile(data + c.sprite) : eng::SpriteRef{};
        cover.color = c.sprite ? Color{1.0f, 1.0f, 1.0f, c.alpha} : Color{0.0f, 0.0f, 1.0f, c.alpha};
        auto* rt = cover.getComponent<eng::RectTransform>();
        rt->anchoredPosition = c.area.min();
        rt->sizeDelta = c.area.size();
        renderSystem->render(world);  // the cover's own image is made in this frame
        renderSystem->render(world);
        EXPECT_EQ(renderSystem->stats().sprites, c.hides ? 0 : 1);
        if (c.hides) expectColorNear(at(100, 100), c.sprite ? Color::hex(0xff0000) : Color::hex(0x0000ff));
    }
    {
        // Half the cover's colour over the world's white sprite.
        cover.sprite = {};
        cover.color = Color{0.0f, 0.0f, 1.0f, 0.5f};
        renderSystem->render(world);
        expectColorNear(at(100, 100), Color(0.5f, 0.5f, 1.0f));
    }
    // Hidden, a sprite is still asked for, so it is ready when the cover goes.
    cover.sprite = {};
    cover.color = Color::hex(0x0000ff);
    eng::SpriteCache& cache = renderSystem->renderer().sprites();
    cache.setBackgroundRasterising(true);
    ball.sprite = eng::SpriteRef::fromFile(data + "blue_square.svg");
    renderSystem->render(world);
    EXPECT_EQ(renderSystem->stats().sprites, 0);
    EXPECT_TRUE(cache.pending()) << "the hidden sprite's image was not asked for";
    cache.finishPending();
    const uint64_t made = renderSystem->spriteTexturesMade();
    cover.color.a = 0.0f;
    renderSystem->render(world);
    EXPECT_EQ(renderSystem->stats().sprites, 1);
    EXPECT_EQ(renderSystem->spriteTexturesMade(), made);
    expectColorNear(at(100, 100), Color::hex(0x0000ff));
    cache.setBackgroundRasterising(false);
}

TEST_F(UiRenderTest, ImagesDrawTheirColourFillAndAlpha) {
    element("Red", {20, 20, 60, 60}).addComponent<eng::Image>().color = Color::hex(0xff0000);
    auto& bar = element("Bar", {100, 20, 80, 20}).addComponent<eng::Image>();
    bar.color = Color::hex(0x00ff00);
    bar.type = eng::ImageType::Filled;
    bar.fillAmount = 0.5f;
    auto& faded = element("Faded", {100, 100, 50, 50});
    faded.addComponent<eng::CanvasGroup>().alpha = 0.5f;
    faded.addComponent<eng::Image>().color = Color::hex(0x0000ff);
    renderSystem->render(world);

    expectColorNear(at(50, 50), Color::hex(0xff0000));
    expectColorNear(at(10, 10), Color::black());
    expectColorNear(at(110, 30), Color::hex(0x00ff00));  // filled half
    expectColorNear(at(170, 30), Color::black());        // empty half
    expectColorNear(at(125, 125), Color(0, 0, 0.5f));
}

TEST_F(UiRenderTest, LabelInksOnlyWhereItStands) {
    auto& label = element("Title", {100, 100, 100, 100}).addComponent<eng::Text>();
    label.text = "<b>OK</b>";
    label.fontSize = 40;
    label.alignment = eng::TextAnchor::MiddleCenter;
    label.color = Color::white();
    renderSystem->render(world);
    EXPECT_GT(inked(100, 100, 200, 200), 100);
    EXPECT_EQ(inked(0, 0, 100, 200), 0);
    EXPECT_EQ(inked(100, 0, 200, 100), 0);
    // Moving the label moves the ink.
    label.sceneObject().getComponent<eng::RectTransform>()->anchoredPosition = {0, 0};
    renderSystem->render(world);
    EXPECT_EQ(inked(100, 100, 200, 200), 0);
    EXPECT_GT(inked(0, 0, 100, 100), 100);
}

TEST_F(UiRenderTest, SpriteImageDrawsOnAScaledCanvas) {
    auto& scaler = canvas->addComponent<eng::CanvasScaler>();
    scaler.scaleMode = eng::ScaleMode::ConstantPixelSize;
    scaler.scaleFactor = 2.0f;
    std::string error;
    auto& panel = element("Panel", {10, 10, 40, 40}).addComponent<eng::Image>();
    panel.sprite = eng::SpriteRef::fromAsset("sprites/ui/panel.svg", &error);
    ASSERT_FALSE(panel.sprite.empty()) << error;
    renderSystem->render(world);
    // 10..50 canvas units are 20..100 pixels; the panel's middle is opaque.
    EXPECT_GT(inked(40, 40, 80, 80), 1200);
    EXPECT_EQ(inked(110, 110, 200, 200), 0);
}

}  // namespace
