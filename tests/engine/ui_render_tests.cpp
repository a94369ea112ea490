// The UI drawn for real on an offscreen target: images show their colour, fills and group
// alpha change what covers the pixels, a label puts ink where it stands and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// A fader part way through its fade (a black picture over the whole screen, part transparent)
// is not drawn over every pixel: what lies under it is drawn darkened instead. The player sees
// the same frame: each pixel is the frame without the fader times 1 - its alpha, and what is
// drawn over the fader keeps its colour. With and without an opaque backdrop under the UI.
TEST_F(UiRenderTest, AFaderPartWayThroughItsFadeShowsTheFrameUnderItDarkened) {
    const std::string data = std::string(DS_TEST_DATA) + "/render/";
    auto& camera = world.createObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().setPosition({0, 0, -10});
    camera.addComponent<eng::Camera>().backgroundColor = Color(0.2f, 0.6f, 1.0f);
    auto& ball = world.createObject("Ball").addComponent<eng::SpriteRenderer>();
    ball.sprite = eng::SpriteRef::fromFile(data + "white_square.svg");
    auto& backdrop = element("Backdrop", {0, 0, 200, 200}).addComponent<eng::Image>();
    backdrop.sprite = eng::SpriteRef::fromFile(data + "blue_square.svg");
    auto& disc = element("Disc", {10, 10, 120, 120}).addComponent<eng::Image>();  // transparent corners
    disc.sprite = eng::SpriteRef::fromFile(data + "red_disc.svg");
    element("Glass", {60, 0, 80, 200}).addComponent<eng::Image>().color = Color(0.0f, 1.0f, 0.0f, 0.5f);
    auto& label = element("Label", {0, 120, 200, 80}).addComponent<eng::Text>();
    label.text = "<b>Fade</b>";
    label.fontSize = 40;
    label.color = Color::white();
    auto& veil = element("Veil", {0, 0, 200, 200}).addComponent<eng::Image>();
    element("Over", {150, 150, 30, 30}).addComponent<eng::Image>().color = Color(1.0f, 1.0f, 0.0f);
    auto frame = [&] {
        std::vector<Color> pixels;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) pixels.push_back(at(x, y));
        }
        return pixels;
    };
    for (bool backdropShown : {true, false}) {
        backdrop.sceneObject().setActive(backdropShown);
        veil.color = Color(0.0f, 0.0f, 0.0f, 0.0f);
        renderSystem->render(world);  // the images are made in this frame
        renderSystem->render(world);
        const std::vector<Color> bare = frame();
        const int bareQuads = renderSystem->stats().quads;
        for (float alpha : {0.2f, 0.5f, 0.85f}) {
            SCOPED_TRACE(std::string(backdropShown ? "over the backdrop" : "over the world") + ", alpha " +
                         std::to_string(alpha));
            veil.color.a = alpha;
            renderSystem->render(world);
            EXPECT_EQ(renderSystem->stats().quads, bareQuads) << "the veil was drawn over every pixel";
            const std::vector<Color> veiled = frame();
            int off = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 200; ++x) {
                    const Color b = bare[static_cast<size_t>(y * 200 + x)];
                    const Color v = veiled[static_cast<size_t>(y * 200 + x)];
                    const bool over = x >= 150 && x < 180 && y >= 150 && y < 180;
                    const float k = over ? 1.0f : 1.0f - alpha;
                    const float worst = std::max({std::fabs(v.r - b.r * k), std::fabs(v.g - b.g * k),
                                                  std::fabs(v.b - b.b * k)});
                    if (worst > 2.5f / 255.0f && off++ < 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << v.r << " " << v.g << " " << v.b
                                      << ", the bare frame's " << b.r << " " << b.g << " " << b.b << " times " << k;
                    }
                }
            }
            EXPECT_EQ(off, 0) << "pixels off by more than 2 of 255";
        }
    }
    // A veil that is not black is drawn as it is.
    veil.color = Color(0.0f, 0.0f, 1.0f, 0.5f);
    renderSystem->render(world);
    expectColorNear(at(5, 100), Color(0.1f, 0.3f, 1.0f));  // half of it over the sky
}

// An image that keeps its size is made for exactly the pixels it covers and drawn texel for
// texel, wherever its rect falls: one-pixel stripes stay pure black and white, not blurred.
// Once its size changes it is drawn from textures of a few steps of scale, shared by sizes.
TEST_F(UiRenderTest, AnImageThatKeepsItsSizeIsDrawnTexelForTexel) {
    const std::string data = std::string(DS_TEST_DATA) + "/render/";
    auto& image = element("Stripes", {20.3f, 30.6f, 50, 50}).addComponent<eng::Image>();
    image.sprite = eng::SpriteRef::fromFile(data + "stripes.svg");  // 10 x 10, columns 1 wide
    renderSystem->render(world);  // made in this frame
    renderSystem->render(world);
    int blurred = 0, white = 0;
    for (int y = 32; y < 80; ++y) {
        for (int x = 22; x < 69; ++x) {
            const Color c = at(x, y);
            blurred += c.r > 0.02f && c.r < 0.98f;
            white += c.r >= 0.98f;
        }
    }
    EXPECT_EQ(blurred, 0);
    EXPECT_GT(white, 47 * 48 * 2 / 5);
    eng::SpriteCache& cache = renderSystem->renderer().sprites();
    auto* rt = image.getComponent<eng::RectTransform>();
    const uint64_t loads = cache.loads();
    for (float side : {52.0f, 53.0f, 54.0f, 55.0f}) {
        rt->sizeDelta = {side, side};
        renderSystem->render(world);
        EXPECT_GT(inked(22, 32, 69, 80), 400) << side;
    }
    EXPECT_EQ(cache.loads() - loads, 1u) << "a tween made a texture per size";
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
