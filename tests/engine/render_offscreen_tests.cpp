// Offscreen rendering of small scenes: what lands on which pixels, in which order, and how many
// draw calls it takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"

namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;

// DS_TEST_DATA must be a string literal supplied by the build. The trailing slash lets tests
// append a bare file name.
const std::string kData = std::string(DS_TEST_DATA) + "/render/";
// Each channel lies well between 0 and 1, so the pure red, green, blue, white and yellow used in
// the scenes differ from it by far more than colorNear's tolerance.
const Color kBackground = Color::hex(0x204060);

::testing::AssertionResult colorNear(Color actual, Color expected, float tol = 0.03f) {
    // Compares each channel on its own and ignores alpha. The default tolerance of 0.03 is about 7
    // steps of an 8-bit channel, which absorbs rounding but still separates the test colours.
    if (std::fabs(actual.r - expected.r) <= tol && std::fabs(actual.g - expected.g) <= tol &&
        std::fabs(actual.b - expected.b) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

// Reads a PNG back by drawing it 1:1 on a fresh offscreen target (origin bottom-left).
Color pngPixel(const std::string& path, int x, int y) {
    // The target has the default window size, so only the part of the image that fits it can be
    // sampled. A 540 x 960 screenshot fills it exactly, which makes x and y the same pixel as in
    // the frame that was saved.
    eng::Window::Config cfg;
    cfg.offscreen = true;
    std::string error;
    auto w = eng::Window::create(cfg, error);
    // Failure is reported only through the returned colour. The error text is dropped, so a caller
    // sees a colour mismatch rather than the reason.
    if (!w) return Color::clear();
    auto tex = w->renderer().loadImage(path, 0, 0, error);
    if (!tex) return Color::clear();
    w->renderer().beginFrame(Color::black());
    eng::Quad q;
    q.size = {static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    // With the pivot at the corner and the size equal to the texture's, texel (0, 0) lands on
    // pixel (0, 0) and nothing is scaled.
    q.pivot = {0, 0};
    w->renderer().drawTexture(*tex, eng::Rect{}, q);
    w->renderer().endFrame();
    return w->renderer().pixel(x, y);
}

// Fixture with an offscreen window, a world holding one camera, and a render system. Tests add
// objects, call draw() and then sample pixels with at(), which reads whatever the last draw left
// behind.
class OffscreenScene : public ::testing::Test {
protected:
    // The window has to come first, because both the Screen service and the render system take
    // objects that belong to it.
    void SetUp() override {
        eng::Window::Config cfg;
        cfg.offscreen = true;
        std::string error;
        window = eng::Window::create(cfg, error);
        ASSERT_TRUE(window) << error;
        world.setService<eng::Screen>(&window->screen());
        render = std::make_unique<eng::RenderSystem>(window->renderer());
        auto& camObj = world.createObject("Main Camera");
        camObj.tag = "MainCamera";
        // The camera sits at z = -10 and the sprites around z = 0, so a smaller z is nearer to it.
        // The depth cases rely on this.
        camObj.transform().setPosition(Vec3{0, 0, -10});
        cam = &camObj.addComponent<eng::Camera>();
        cam->backgroundColor = kBackground;
    }

    // Places a sprite whose object is named after its file. The returned reference belongs to the
    // world and is good only until its object is destroyed.
    eng::SpriteRenderer& addSprite(const std::string& file, Vec3 pos, int order = 0) {
        auto& o = world.createObject(file);
        o.transform().setPosition(pos);
        auto& sr = o.addComponent<eng::SpriteRenderer>();
        std::string error;
        sr.sprite = eng::SpriteRef::fromFile(kData + file, &error);
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_FALSE(sr.sprite.empty()) << error;
        sr.orderInLayer = order;
        return sr;
    }

    // Renders one frame and presents it. Scene changes made after this call do not show in the
    // pixels or stats until the next call.
    void draw() {
        render->render(world);
        window->present();
    }

    // Goes through the camera's current transform, so a test that moves or zooms the camera still
    // passes plain world coordinates. The fraction is cut off: with the default camera, world (0,
    // 0) reads pixel (270, 480).
    Color at(Vec2 worldPoint) {
        const Vec3 s = cam->worldToScreen(Vec3{worldPoint});
        return window->renderer().pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    // Members are destroyed in reverse order, so the render system and the world go before the
    // window whose renderer and screen they were given. Keep the window first.
    std::unique_ptr<eng::Window> window;
    eng::World world;
    std::unique_ptr<eng::RenderSystem> render;
    // Not owned: it points at a component inside the world and is set in SetUp.
    eng::Camera* cam = nullptr;
};

TEST_F(OffscreenScene, SpritesLandWhereTheCameraPutsThemOverTheBackground) {
    addSprite("red_square.svg", {-1, 0, 0});
    addSprite("blue_square.svg", {1, 2, 0});
    draw();
    EXPECT_EQ(window->renderer().width(), 540);
    EXPECT_EQ(window->renderer().height(), 960);
    // At 96 pixels per unit the 540 x 960 view spans about 5.6 x 10 units, so both sprites are
    // fully on screen.
    EXPECT_TRUE(colorNear(at({-1, 0}), Color(1, 0, 0)));
    EXPECT_TRUE(colorNear(at({1, 2}), Color(0, 0, 1)));
    // A 100-design-pixel square at 100 pixels per unit is one unit wide.
    EXPECT_TRUE(colorNear(at({-1.45f, 0}), Color(1, 0, 0)));
    // The red square ends at x = -1.5. This point is 0.06 units, or almost 6 pixels, past the
    // edge, and the one before is 0.05 units inside it, so an error of a few pixels in size or
    // position fails the pair.
    EXPECT_TRUE(colorNear(at({-1.56f, 0}), kBackground));
    EXPECT_TRUE(colorNear(at({1, 2.45f}), Color(0, 0, 1)));
    EXPECT_TRUE(colorNear(at({1, 2.56f}), kBackground));
    EXPECT_TRUE(colorNear(at({0, -3}), kBackground));
    // Lies between the two sprites: red ends at x = -0.5 and y = 0.5, blue begins at x = 0.5 and y
    // = 1.5.
    EXPECT_TRUE(colorNear(at({0, 1}), kBackground));
    EXPECT_EQ(render->stats().sprites, 2);
}

TEST_F(OffscreenScene, CameraPositionScaleTintAndFlipsAffectThePicture) {
    auto& red = addSprite("red_square.svg", {0, 0, 0});
    red.sceneObject().transform().setLocalScale(Vec2{2.0f, 0.5f});
    auto& tinted = addSprite("white_square.svg", {0, 3, 0});
    tinted.color = Color(0, 1, 0, 0.5f);
    cam->transform().setPosition(Vec3{0.5f, 0, -10});
    draw();
    // Stretched to 2 x 0.5 units.
    EXPECT_TRUE(colorNear(at({0.95f, 0}), Color(1, 0, 0)));
    // Half the scaled height is 0.25, so 0.3 is just above the sprite. Unscaled, it would reach
    // 0.5 and cover this point.
    EXPECT_TRUE(colorNear(at({0, 0.3f}), kBackground));
    // Half-transparent green over the background.
    EXPECT_TRUE(colorNear(at({0, 3}), Color::lerp(kBackground, Color(0, 1, 0), 0.5f), 0.04f));
    // The camera moved right: world x 0 is left of the screen's centre.
    const Vec3 s = cam->worldToScreen({0, 0, 0});
    // The camera's 0.5 units at 96 pixels per unit shift the origin 48 pixels left of centre, to x
    // = 222.
    EXPECT_NEAR(s.x, 270 - 0.5f * 96, 0.01f);
}

// One overlap of a red and a blue square. Layers are plain ints here and are cast to the enum when
// applied, which allows values such as 100 and -100 in the table.
struct OrderCase {
    const char* name;
    int redLayer, redOrder;
    float redZ;
    int blueLayer, blueOrder;
    float blueZ;
    bool blueOnTop;
};

TEST_F(OffscreenScene, OverlapsFollowLayerThenOrderThenDepth) {
    // Each row settles the overlap by the first key that differs. In "layer beats order" red has
    // layer 100 and order -5, blue layer 0 and order 50, and red still wins because order counts
    // only within one layer.
    const OrderCase cases[] = {
        {"higher order on top", 0, 0, 0, 0, 1, 0, true},
        {"lower order below", 0, 2, 0, 0, 1, 0, false},
        {"layer beats order", 100, -5, 0, 0, 50, 0, false},
        {"background layer below default", -100, 9, 0, 0, 0, 0, true},
        {"same order: nearer the camera on top", 0, 0, 1.0f, 0, 0, 0.5f, true},
        {"same order: farther below", 0, 0, -1.0f, 0, 0, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& red = addSprite("red_square.svg", {0, 0, c.redZ}, c.redOrder);
        red.sortingLayer = static_cast<eng::SortingLayer>(c.redLayer);
        // Red covers x from -0.5 to 0.5 and blue from 0 to 1, so they share 0 to 0.5.
        auto& blue = addSprite("blue_square.svg", {0.5f, 0, c.blueZ}, c.blueOrder);
        blue.sortingLayer = static_cast<eng::SortingLayer>(c.blueLayer);
        draw();
        // x = 0.25 is in the shared strip and shows who is on top. The next two points each lie in
        // one square only and prove that both were drawn, so a missing sprite cannot pass as a
        // covered one.
        EXPECT_TRUE(colorNear(at({0.25f, 0}), c.blueOnTop ? Color(0, 0, 1) : Color(1, 0, 0)));
        EXPECT_TRUE(colorNear(at({-0.3f, 0}), Color(1, 0, 0)));
        EXPECT_TRUE(colorNear(at({0.8f, 0}), Color(0, 0, 1)));
        // Both squares must be gone before the next row, or their pixels would mix with its
        // samples. The world is stepped one frame after the destroy calls, before anything is
        // drawn again.
        world.destroy(red.sceneObject());
        world.destroy(blue.sceneObject());
        world.frame(1.0f / 60.0f);
    }
}

TEST_F(OffscreenScene, DisabledAndInactiveSpritesAreNotDrawn) {
    auto& a = addSprite("red_square.svg", {-1, 0, 0});
    auto& b = addSprite("blue_square.svg", {1, 0, 0});
    // Two separate ways to hide a sprite: switching off the component, and deactivating the object
    // that holds it. The sprite count must drop for both.
    a.setEnabled(false);
    b.sceneObject().setActive(false);
    draw();
    EXPECT_TRUE(colorNear(at({-1, 0}), kBackground));
    EXPECT_TRUE(colorNear(at({1, 0}), kBackground));
    EXPECT_EQ(render->stats().sprites, 0);
}

TEST_F(OffscreenScene, NineSliceKeepsTheEndCapsWhenStretched) {
    // The slab is 1 x 0.2 units with 0.2-unit green caps; stretched to 5 units wide.
    for (bool sliced : {false, true}) {
        SCOPED_TRACE(sliced ? "sliced" : "plain stretch");
        auto& slab = addSprite("capped_slab.svg", {0, 0, 0});
        if (sliced) {
            // The border is in design pixels: 20 of them at 100 per unit are the 0.2-unit caps.
            // The size below is in world units.
            slab.sprite.border = {20, 0, 20, 0};
            slab.drawMode = eng::SpriteDrawMode::Sliced;
            slab.size = {5.0f, 0.2f};
        } else {
            slab.sceneObject().transform().setLocalScale(Vec2{5.0f, 1.0f});
        }
        draw();
        // This point is green either way: the slab ends at x = -2.5, and the cap reaches in to
        // -2.3 when sliced or to -1.5 when stretched. Only x = -2.0 tells the two modes apart.
        EXPECT_TRUE(colorNear(at({-2.45f, 0}), Color(0, 1, 0)));
        EXPECT_TRUE(colorNear(at({2.45f, 0}), Color(0, 1, 0)));
        // A plain stretch makes the caps a whole unit wide; slicing keeps them at 0.2.
        EXPECT_TRUE(colorNear(at({-2.0f, 0}), sliced ? Color(1, 1, 1) : Color(0, 1, 0)));
        EXPECT_TRUE(colorNear(at({0, 0}), Color(1, 1, 1)));
        world.destroy(slab.sceneObject());
        world.frame(1.0f / 60.0f);
    }
}

TEST_F(OffscreenScene, ManySpritesOfOneTextureBatchIntoFewDrawCalls) {
    for (int i = 0; i < 100; ++i) {
        // A 10 x 10 grid, column from i % 10 and row from i / 10. It runs from x = -2.5 to 2.0 and
        // y = -4.5 to 3.6, so each square is at least partly in view and none is culled from the
        // count.
        addSprite("red_square.svg", {-2.5f + 0.5f * (i % 10), -4.5f + 0.9f * (i / 10), 0}, 0);
    }
    draw();
    draw();
    // Still 100 after two draws, so the stats describe the last frame and do not add up. The load
    // count does run across frames: one texture serves all the sprites in both.
    EXPECT_EQ(render->stats().sprites, 100);
    EXPECT_LE(render->stats().drawCalls, 2);
    EXPECT_EQ(window->renderer().sprites().loads(), 1u);
}

TEST_F(OffscreenScene, InterleavedTexturesAreGroupedPerOrder) {
    for (int i = 0; i < 60; ++i) {
        const bool red = i % 2 == 0;
        // Created alternately red and blue, but each colour has its own order. Sorting by order
        // yields one run of 30 reds and one of 30 blues; drawn in creation order, the texture
        // would change at every sprite.
        addSprite(red ? "red_square.svg" : "blue_square.svg", {-2.0f + 0.06f * i, 0, 0}, red ? 0 : 1);
    }
    draw();
    draw();
    EXPECT_EQ(render->stats().sprites, 60);
    EXPECT_LE(render->stats().drawCalls, 3);
}

TEST_F(OffscreenScene, OffscreenSpritesAreCulled) {
    addSprite("red_square.svg", {0, 0, 0});
    // The view reaches 5 units up and down and about 2.8 to each side, so this sprite and the next
    // lie wholly outside it.
    addSprite("red_square.svg", {0, 20, 0});
    addSprite("red_square.svg", {-9, 0, 0});
    draw();
    EXPECT_EQ(render->stats().sprites, 1);
}

// A sprite whose size holds still is rasterised at exactly the size it is drawn at; once its size
// has changed, it draws from textures snapped to steps of about 9%, so small changes keep them.
TEST_F(OffscreenScene, DensityChangesRasteriseAgainOnlyWhenNotable) {
    addSprite("red_square.svg", {0, 0, 0});
    draw();
    // Baseline after the first, exact-size texture at 96 pixels. The checks below count new loads
    // relative to it.
    const auto loads = window->renderer().sprites().loads();
    ASSERT_EQ(window->renderer().sprites().size(), 1u);
    // The unit square now covers 960 / 9.9, about 97 pixels, and about 98 at the next size. Both
    // fall within one 9% step, hence one new texture for the two changes.
    cam->orthographicSize = 4.95f;  // 1% denser: from now on a snapped texture
    draw();
    EXPECT_EQ(window->renderer().sprites().loads(), loads + 1);
    cam->orthographicSize = 4.90f;  // 1% more: the snapped texture is kept
    draw();
    EXPECT_EQ(window->renderer().sprites().loads(), loads + 1);
    cam->orthographicSize = 2.5f;  // twice as dense: a sharper texture
    draw();
    EXPECT_EQ(window->renderer().sprites().loads(), loads + 2);
    // Still one unit wide, now 192 pixels.
    EXPECT_TRUE(colorNear(at({0.48f, 0}), Color(1, 0, 0)));
    // The edge is 96 pixels from the centre at this zoom. 0.48 units is 92 pixels and inside, 0.53
    // is about 102 and outside.
    EXPECT_TRUE(colorNear(at({0.53f, 0}), kBackground));
    EXPECT_NEAR(cam->worldToScreen({0.5f, 0, 0}).x - cam->worldToScreen({-0.5f, 0, 0}).x, 192.0f, 0.01f);
}

// Behind a cover (a fade at full black) the world is only asked for its images, frame after
// frame. A sprite that pulses meanwhile snaps to the eighth-octave steps as when drawn, instead of
// asking for a texture at every size it passes through (twelve for this pulse).
TEST_F(OffscreenScene, ASpritePulsingBehindACoverAsksForAFewTextures) {
    eng::SpriteRenderer& sr = addSprite("red_square.svg", {0, 0, 0});
    render->setCoverQuery([] { return eng::RenderSystem::Cover{true, 1.0f}; });
    draw();
    eng::SpriteCache& cache = window->renderer().sprites();
    const auto loads = cache.loads();
    // The covered frame has already loaded the sprite's texture once, though the world itself is
    // hidden.
    ASSERT_EQ(loads, 1u);
    for (int i = 1; i <= 12; ++i) {
        // Scales run from 1.01 to 1.12, a different size in every frame. The whole range is little
        // more than one 9% step, so two further textures are enough.
        sr.transform().setLocalScale(1.0f + 0.01f * float(i));
        draw();
    }
    EXPECT_LE(cache.loads(), loads + 2);
    // Uncovered, it is drawn from what it has: no new texture.
    const auto covered = cache.loads();
    render->setCoverQuery(nullptr);
    // The scale is still 1.12 from the last covered frame, so the size asked for is one the cache
    // has already met.
    draw();
    EXPECT_EQ(cache.loads(), covered);
    EXPECT_TRUE(colorNear(at({0.0f, 0.0f}), Color(1, 0, 0)));
}

// A sprite stretched along one axis whose size holds still is rasterised stretched, at exactly
// the pixels it covers, so it too is drawn texel for texel: its caps stretch with it and end at
// its edges.
TEST_F(OffscreenScene, AStretchedSpriteIsRasterisedAtTheSizeItCovers) {
    auto& slab = addSprite("capped_slab.svg", {0, 0, 0});  // 100 x 20 design pixels
    slab.transform().setLocalScale(Vec2{3, 1});
    draw();
    const float ppu = cam->worldToScreen({1, 0, 0}).x - cam->worldToScreen({0, 0, 0}).x;  // 96
    // 3 units are 288 pixels, and 0.2 units are 19.2, rounded to 19. These must match the size the
    // renderer asked for, or the lookup below would miss and load another texture.
    const int w = static_cast<int>(std::lround(3.0f * ppu)), h = static_cast<int>(std::lround(0.2f * ppu));
    eng::SpriteCache& cache = window->renderer().sprites();
    // Taken before the lookup: an unchanged count afterwards shows that getExact found a texture
    // the frame had made.
    const auto loads = cache.loads();
    const eng::Sprite drawn = cache.getExact(slab.sprite, w, h, true);
    ASSERT_TRUE(drawn.valid());
    EXPECT_EQ(cache.loads(), loads) << "the frame drew from the stretched texture of its own size";
    EXPECT_EQ(drawn.texture->width(), w);
    EXPECT_EQ(drawn.texture->height(), h);
    // 3 units long: green caps of 0.6 units at both ends, white between, background beyond.
    EXPECT_TRUE(colorNear(at({-1.45f, 0}), Color(0, 1, 0)));
    // The cap runs from -1.5 to -0.9, so this point is just inside it and -0.8 is just past it.
    // With unstretched caps both would be white.
    EXPECT_TRUE(colorNear(at({-0.95f, 0}), Color(0, 1, 0)));
    EXPECT_TRUE(colorNear(at({-0.8f, 0}), Color(1, 1, 1)));
    EXPECT_TRUE(colorNear(at({1.45f, 0}), Color(0, 1, 0)));
    EXPECT_TRUE(colorNear(at({1.56f, 0}), kBackground));
    EXPECT_TRUE(colorNear(at({0, 0.15f}), kBackground));
}

// In a window, an SVG not cached yet is rasterised on a thread of its own: nothing is drawn for
// it until it is done, the cache says it is busy meanwhile, and the sprite then draws as usual.
TEST_F(OffscreenScene, BackgroundRasterisingDrawsASpriteOnceItIsReady) {
    eng::SpriteCache& cache = window->renderer().sprites();
    // Switched on before the first draw, so that the square is not in the cache yet and has to go
    // through the background path.
    cache.setBackgroundRasterising(true);
    addSprite("red_square.svg", {0, 0, 0});
    draw();
    EXPECT_TRUE(cache.pending());
    EXPECT_TRUE(colorNear(at({0, 0}), kBackground)) << "not drawn before it is rasterised";
    // Blocks until the outstanding work is done, so the next draw finds the texture without the
    // test depending on thread timing.
    cache.finishPending();
    draw();
    EXPECT_FALSE(cache.pending());
    EXPECT_TRUE(colorNear(at({0, 0}), Color(1, 0, 0)));
    // A file that cannot be rasterised ends its job too, and is not tried again.
    const eng::SpriteRef missing{kData + "not_there.svg", {10, 10}, {}};
    EXPECT_FALSE(cache.get(missing, 10, 10).valid());
    EXPECT_TRUE(cache.pending());
    cache.finishPending();
    // The failure is remembered: this call and the next return an invalid sprite at once and leave
    // no job pending, unlike the first request.
    EXPECT_FALSE(cache.get(missing, 10, 10).valid());
    EXPECT_FALSE(cache.pending());
    EXPECT_FALSE(cache.get(missing, 10, 10).valid());
    EXPECT_FALSE(cache.pending()) << "a failed file is not rasterised again";
    cache.setBackgroundRasterising(false);
}

// Making a texture the size of the screen costs a frame's whole upload budget (the driver clears
// its memory), so however much budget is left, a frame makes at most one big texture.
TEST_F(OffscreenScene, AFrameMakesAtMostOneBigTexture) {
    eng::SpriteCache& cache = window->renderer().sprites();
    cache.setBackgroundRasterising(true);
    const eng::SpriteRef ref{kData + "red_square.svg", {10, 10}, {}};
    // Three different sizes of one file make three separate jobs. Each first request returns an
    // invalid sprite and queues its work.
    for (int side : {800, 900, 1000}) EXPECT_FALSE(cache.get(ref, side, side).valid());
    // Waits for the rasterising only. The images are still to be made into textures, which is what
    // upload() does and loads() counts.
    cache.waitRasterised();
    const uint64_t before = cache.loads();
    // Each upload() call plays the part of one frame. The load count must rise by exactly one per
    // call, reaching three on the last, after which nothing is pending.
    for (uint64_t call = 1; call <= 3; ++call) {
        cache.upload(1e9);  // a budget that never runs out
        EXPECT_EQ(cache.loads() - before, call);
    }
    EXPECT_FALSE(cache.pending());
    for (int side : {800, 900, 1000}) EXPECT_TRUE(cache.get(ref, side, side).valid()) << side;
    cache.setBackgroundRasterising(false);
}

TEST_F(OffscreenScene, OverlaysDrawAfterTheWorldInOrder) {
    addSprite("red_square.svg", {0, 0, 0});
    const eng::Rect box{200, 400, 140, 140};  // covers the screen centre
    // Added first but with the higher order, so blue ends on top only if overlays are sorted by
    // order and not by when they were added. The lambda holds box by reference, so box must
    // outlive the draws.
    int blue = render->addOverlay(5, [&](eng::Renderer& r, eng::World&) { r.fillRect(box, Color(0, 0, 1)); });
    render->addOverlay(1, [&](eng::Renderer& r, eng::World&) { r.fillRect(box, Color(0, 1, 0)); });
    draw();
    EXPECT_TRUE(colorNear(window->renderer().pixel(270, 480), Color(0, 0, 1)));
    // The id returned by addOverlay removes just that one, and the green box beneath it shows.
    render->removeOverlay(blue);
    draw();
    EXPECT_TRUE(colorNear(window->renderer().pixel(270, 480), Color(0, 1, 0)));
}

TEST_F(OffscreenScene, ClipRectLimitsDrawing) {
    render->addOverlay(0, [](eng::Renderer& r, eng::World&) {
        // The clip covers the left half of the frame. The yellow fill spans the full width, so
        // (400, 500) stays background only because of the clip.
        r.pushClip({0, 0, 270, 960});
        r.fillRect({0, 0, 540, 960}, Color(1, 1, 0));
        r.popClip();
        // Lies in the right half, outside the clip, so it appears only if popClip really lifted
        // it.
        r.fillRect({400, 100, 10, 10}, Color(0, 1, 0));
    });
    draw();
    EXPECT_TRUE(colorNear(window->renderer().pixel(100, 500), Color(1, 1, 0)));
    EXPECT_TRUE(colorNear(window->renderer().pixel(400, 500), kBackground));
    EXPECT_TRUE(colorNear(window->renderer().pixel(405, 105), Color(0, 1, 0)));
}

TEST_F(OffscreenScene, PrimitivesCoverTheirShapes) {
    render->addOverlay(0, [](eng::Renderer& r, eng::World&) {
        r.fillRoundedRect({20, 20, 200, 100}, 30, Color(1, 0, 0));
        r.fillCircle({400, 300}, 50, Color(0, 1, 0));
        r.drawCircle({270, 700}, 100, Color(1, 1, 1), 4);
        r.drawLine({0, 900}, {540, 900}, Color(0, 0, 1), 6);
    });
    draw();
    auto& r = window->renderer();
    EXPECT_TRUE(colorNear(r.pixel(120, 70), Color(1, 0, 0)));
    // The corner's arc is centred at (50, 50) with radius 30, and (22, 22) is about 40 pixels from
    // that centre. (120, 22) below is just as near the edge but on its straight part, so it is
    // filled.
    EXPECT_TRUE(colorNear(r.pixel(22, 22), kBackground));  // the rounded corner is cut
    EXPECT_TRUE(colorNear(r.pixel(120, 22), Color(1, 0, 0)));
    EXPECT_TRUE(colorNear(r.pixel(400, 300), Color(0, 1, 0)));
    EXPECT_TRUE(colorNear(r.pixel(400, 355), kBackground));
    EXPECT_TRUE(colorNear(r.pixel(370, 700), Color(1, 1, 1)));  // on the ring
    EXPECT_TRUE(colorNear(r.pixel(270, 700), kBackground));     // its hollow middle
    EXPECT_TRUE(colorNear(r.pixel(10, 900), Color(0, 0, 1)));
}

// Counts the pixels in a box that differ from the background. The box is in bottom-left
// coordinates and must lie inside the frame, since the index is not checked.
int inkPixels(eng::Renderer& r, eng::Rect box, Color background) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    r.readPixels(px, w, h);
    int n = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y) {
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
            // readPixels returns the top row first while y counts from the bottom, so y = 0 in a
            // 960-pixel frame is row 959. Red is in the lowest byte, then green, then blue.
            const uint32_t p = px[static_cast<size_t>(h - 1 - y) * w + x];
            const Color c{(p & 0xff) / 255.0f, ((p >> 8) & 0xff) / 255.0f, ((p >> 16) & 0xff) / 255.0f};
            // The wider tolerance keeps the faintest antialiased edge pixels from counting as ink.
            if (!colorNear(c, background, 0.1f)) ++n;
        }
    }
    return n;
}

TEST_F(OffscreenScene, TextDrawsInkInsideItsBoxOnly) {
    eng::TextStyle style;
    style.size = 48;
    style.color = Color(1, 1, 1);
    style.align = eng::TextAlign::Center;
    style.valign = eng::TextVAlign::Middle;
    const eng::Rect box{70, 430, 400, 100};
    render->addOverlay(0, [&](eng::Renderer& r, eng::World&) { r.drawText("SCORE 120", box, style); });
    draw();
    auto& r = window->renderer();
    const Vec2 size = r.measureText("SCORE 120", style);
    EXPECT_GT(size.x, 100);
    EXPECT_LT(size.x, 400);
    EXPECT_GT(inkPixels(r, box, kBackground), 500);
    // The regions below and above the text box stop 10 pixels short of it, and a single stray
    // pixel in either fails the test.
    EXPECT_EQ(inkPixels(r, {0, 0, 540, 420}, kBackground), 0);
    EXPECT_EQ(inkPixels(r, {0, 540, 540, 420}, kBackground), 0);
    // Centred: about as much ink left of the middle as right of it.
    const int left = inkPixels(r, {70, 430, 200, 100}, kBackground);
    const int right = inkPixels(r, {270, 430, 200, 100}, kBackground);
    // The halves may differ by a quarter of all the ink, so a split of up to 62.5 to 37.5 passes.
    // This leaves room for letters and digits of unequal weight.
    EXPECT_NEAR(left, right, (left + right) * 0.25);
}

TEST_F(OffscreenScene, TextMeasureGrowsWithSizeAndWraps) {
    auto& r = window->renderer();
    eng::TextStyle small;
    small.size = 20;
    eng::TextStyle big = small;
    big.size = 40;
    const Vec2 a = r.measureText("Magnet", small);
    const Vec2 b = r.measureText("Magnet", big);
    // Twice the font size needs to give only 1.7 times the extent, because text measures need not
    // scale exactly.
    EXPECT_GT(b.x, a.x * 1.7f);
    EXPECT_GT(b.y, a.y * 1.7f);
    const Vec2 one = r.measureText("one two three four", small);
    // The third argument is the widest a line may be. At 60% of the one-line width the text needs
    // at least two lines, hence the greater height.
    const Vec2 wrapped = r.measureText("one two three four", small, one.x * 0.6f);
    EXPECT_LE(wrapped.x, one.x * 0.6f);
    EXPECT_GT(wrapped.y, one.y * 1.5f);
    EXPECT_GT(r.measureText("a\nb", small).y, a.y * 1.5f);
    EXPECT_EQ(r.measureText("", small).x, 0.0f);
}

TEST_F(OffscreenScene, ParticlesFlyFromTheirEmitter) {
    auto& o = world.createObject("burst");
    o.transform().setPosition(Vec3{0, 0, 0});
    auto& fx = o.addComponent<eng::ParticleEffect>();
    fx.count = 5;
    // Equal minimum and maximum values leave nothing to chance, and with no spread all five
    // particles follow the same path. The 10-second lifetime keeps them alive well past the half
    // second simulated.
    fx.lifetimeMin = fx.lifetimeMax = 10.0f;
    fx.speedMin = fx.speedMax = 2.0f;
    fx.direction = 0.0f;
    fx.spread = 0.0f;
    fx.startSize = fx.endSize = 0.3f;
    fx.startColor = fx.endColor = Color(1, 1, 1, 1);
    fx.sprite = eng::SpriteRef::fromFile(kData + "white_square.svg");
    for (int i = 0; i < 30; ++i) world.frame(1.0f / 60.0f);  // 0.5 s: one unit to the right
    draw();
    // The particles are 0.3 units wide, so this holds even if they are a frame or so off, as one
    // frame moves them only 0.033 units. They have also left the origin clear.
    EXPECT_TRUE(colorNear(at({1.0f, 0}), Color(1, 1, 1)));
    EXPECT_TRUE(colorNear(at({0, 0}), kBackground));
    EXPECT_EQ(render->stats().sprites, 5);
}

TEST_F(OffscreenScene, DebugOverlayDrawsRegisteredCirclesOnlyWhenEnabled) {
    eng::DebugDraw debug;
    world.setService<eng::DebugDraw>(&debug);
    debug.wireCircle({0, 0}, 2.0f, Color(1, 0, 0));
    EXPECT_EQ(debug.shapeCount(), 0u);  // off: nothing is collected
    draw();
    EXPECT_TRUE(colorNear(at({2.0f, 0}), kBackground));
    debug.toggle();
    // The same circle has to be registered again, as the call made while drawing was off was
    // dropped and not stored.
    debug.wireCircle({0, 0}, 2.0f, Color(1, 0, 0));
    int sourceCalls = 0;
    debug.addSource([&](eng::DebugDraw& d, eng::World&) {
        ++sourceCalls;
        // Centred at (0, -3) and 2 units wide, so its right edge runs through x = 1, the point
        // sampled below.
        d.wireBox({0, -3}, {2, 1}, 0, Color(0, 1, 0));
    });
    draw();
    EXPECT_EQ(sourceCalls, 1);
    EXPECT_TRUE(colorNear(at({2.0f, 0}), Color(1, 0, 0)));
    EXPECT_TRUE(colorNear(at({0, 2.0f}), Color(1, 0, 0)));
    EXPECT_TRUE(colorNear(at({0, 0}), kBackground));
    EXPECT_TRUE(colorNear(at({1.0f, -3.0f}), Color(0, 1, 0)));
    EXPECT_EQ(debug.shapeCount(), 0u);  // cleared after drawing
    // The world belongs to the fixture and outlives this local object, so the pointer must be
    // withdrawn before the test returns.
    world.setService<eng::DebugDraw>(nullptr);
}

TEST_F(OffscreenScene, DebugOverlayOutlinesColliders) {
    eng::DebugDraw debug;
    debug.enabled = true;
    world.setService<eng::DebugDraw>(&debug);
    auto& boxObj = world.createObject("trigger");
    boxObj.transform().setPosition(Vec3{0, 3, 0});
    // No shape is registered by hand in this test: the outlines come from the colliders
    // themselves.
    auto& box = boxObj.addComponent<eng::BoxCollider>();
    box.size = {2, 1};
    box.isTrigger = true;
    auto& ballObj = world.createObject("ball");
    ballObj.transform().setPosition(Vec3{-1, -2, 0});
    ballObj.transform().setLocalScale(2.0f);
    ballObj.addComponent<eng::CircleCollider>().radius = 0.5f;
    auto& hidden = world.createObject("hidden");
    hidden.transform().setPosition(Vec3{1.5f, -2, 0});
    hidden.addComponent<eng::CircleCollider>().radius = 0.5f;
    hidden.setActive(false);
    draw();
    // Sampled on the box's right edge, at 0 + 2 / 2. Triggers are outlined in a yellowish colour
    // and solid colliders in a greenish one, so the checks bound channels instead of naming an
    // exact colour.
    const Color trigger = at({1.0f, 3.0f});
    EXPECT_GT(trigger.r, 0.8f);
    EXPECT_GT(trigger.g, 0.8f);
    EXPECT_LT(trigger.b, 0.5f);
    EXPECT_TRUE(colorNear(at({0, 3}), kBackground));
    const Color solid = at({-2.0f, -2.0f});  // radius 0.5 scaled by 2
    EXPECT_GT(solid.g, 0.8f);
    EXPECT_LT(solid.r, 0.5f);
    EXPECT_TRUE(colorNear(at({-1, -2}), kBackground));
    // The hidden circle's edge would pass through here, at 1.5 + 0.5.
    EXPECT_TRUE(colorNear(at({2.0f, -2}), kBackground));  // inactive: not drawn
    world.setService<eng::DebugDraw>(nullptr);
}

TEST_F(OffscreenScene, ScreenshotWritesAReadablePng) {
    addSprite("red_square.svg", {0, 0, 0});
    draw();
    const std::string path = std::string(DS_BINARY_DIR) + "/render_screenshot_test.png";
    // Clears any file from an earlier run, so the checks below cannot pass on an old image.
    std::remove(path.c_str());
    std::string error;
    ASSERT_TRUE(window->saveScreenshot(path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file begins with a non-text byte followed by the letters PNG, hence the offset of one.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    const eng::SpriteRef back = eng::SpriteRef::fromFile(path, &error);
    EXPECT_EQ(back.naturalSize, Vec2(540, 960)) << error;
    EXPECT_TRUE(colorNear(pngPixel(path, 270, 480), Color(1, 0, 0)));
    EXPECT_TRUE(colorNear(pngPixel(path, 10, 10), kBackground));
    EXPECT_FALSE(window->saveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(OffscreenScene, BrokenImagesAreRefusedAndDrawNothing) {
    std::string error;
    EXPECT_TRUE(eng::SpriteRef::fromFile(kData + "broken.svg", &error).empty());
    // The message has to name the file, so that a bad asset can be found from the log.
    EXPECT_NE(error.find("broken.svg"), std::string::npos);
    EXPECT_TRUE(eng::SpriteRef::fromFile(kData + "missing.svg", &error).empty());
    EXPECT_NE(error.find("missing.svg"), std::string::npos);
    // A ref pointing at an unreadable file rasterises to nothing instead of crashing.
    auto& sr = addSprite("red_square.svg", {0, 0, 0});
    // The path is swapped after a good load, because fromFile would refuse the broken file and the
    // renderer would not get to see its path.
    sr.sprite.path = kData + "broken.svg";
    draw();
    EXPECT_TRUE(colorNear(at({0, 0}), kBackground));
}

TEST(RenderWindow, RealWindowOnTheHeadlessVideoDriverDrawsAndScreenshots) {
    // SDL's dummy video driver gives a real window code path without a display.
    const bool setDriver = std::getenv("SDL_VIDEODRIVER") == nullptr;
    // Set only when the environment names no driver, so a driver chosen by the caller stays in
    // force. The variable is removed at the end under the same condition.
    if (setDriver) setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        // The inner block destroys the window before the variable is unset.
        eng::Window::Config cfg;
        cfg.vsync = false;
        std::string error;
        auto w = eng::Window::create(cfg, error);
        ASSERT_TRUE(w) << error;
        EXPECT_FALSE(w->offscreen());
        EXPECT_EQ(w->screen().width, 540);
        EXPECT_EQ(w->screen().height, 960);
        // Requested before the frame is drawn, as the screenshot is taken only after present().
        w->setKeepLastFrame(true);
        w->renderer().beginFrame(Color(0, 1, 0));
        w->renderer().endFrame();
        w->present();
        const std::string path = std::string(DS_BINARY_DIR) + "/render_window_shot.png";
        ASSERT_TRUE(w->saveScreenshot(path, error)) << error;
        EXPECT_EQ(eng::SpriteRef::fromFile(path, &error).naturalSize, Vec2(540, 960)) << error;
        EXPECT_TRUE(colorNear(pngPixel(path, 100, 100), Color(0, 1, 0)));
        w->toggleFullscreen();  // must not break the window on a driver without modes to switch
        EXPECT_GT(w->screen().width, 0);
    }
    if (setDriver) unsetenv("SDL_VIDEODRIVER");
}

TEST(RenderWindow, OffscreenSizeFollowsTheConfig) {
    eng::Window::Config cfg;
    cfg.offscreen = true;
    cfg.width = 1080;
    cfg.height = 1920;
    std::string error;
    auto w = eng::Window::create(cfg, error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->screen().width, 1080);
    EXPECT_EQ(w->screen().height, 1920);
    EXPECT_EQ(w->renderer().width(), 1080);
    // A null event is accepted and reported as nothing happening.
    EXPECT_EQ(w->handleEvent(nullptr), eng::WindowEvent::None);
}

}  // namespace
