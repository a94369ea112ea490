// The software renderer sends queued quads as blits: a quadrant texture drawn with every
// combination of flip, turn and mirrored size must land the same way the quad's corners say,
// tints must multiply, and untextured quads and triangles must keep their order in a batch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Window.h"

namespace {

using eng::Color;
using eng::Vec2;

// Draws into an offscreen window of 200 by 200 pixels and reads single pixels back to see what
// landed where. The fixture opens a new window and texture for each test; the test queues quads,
// triangles or a sprite between beginFrame and endFrame, and samples only after endFrame. Sample
// points keep off the edges of the shapes, so partly covered pixels cannot decide a result. Pixel
// coordinates have y growing upwards, while the texture's rows run from the top down.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1}, kYellow{1, 1, 0, 1}, kBackground{0.25f, 0.25f, 0.25f, 1};

// Alpha is not compared. The tolerance of 0.05 is about 12 steps of an 8-bit channel: enough for
// rounding, yet far less than the 0.25 between the background and black.
bool near(Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.05f && std::fabs(a.g - b.g) < 0.05f &&
           std::fabs(a.b - b.b) < 0.05f;
}

// A colour within 0 to 1 takes 16 characters here, and snprintf cuts longer text to fit the
// buffer. The return builds a std::string, so the local array does not outlive its use.
std::string name(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f %.2f %.2f)", c.r, c.g, c.b);
    return buf;
}

class BlitRenderer : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests use window and texture
    // without checking them again.
    void SetUp() override {
        eng::Window::Config cfg;
        cfg.offscreen = true;
        cfg.width = 200;
        cfg.height = 200;
        std::string error;
        window = eng::Window::create(cfg, error);
        ASSERT_TRUE(window) << error;
        // 16x16: top-left red, top-right green, bottom-left blue, bottom-right white (rows top
        // first).
        std::vector<uint32_t> px(16 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool right = x >= 8, bottom = y >= 8;
                // Red is in the lowest byte, then green, blue and alpha, so 0xff0000ff is opaque
                // red. Rows follow one another: x = 8, y = 0 goes to index 8 and is green.
                px[static_cast<size_t>(y * 16 + x)] = !bottom ? (right ? 0xff00ff00u : 0xff0000ffu)
                                                              : (right ? 0xffffffffu : 0xffff0000u);
            }
        }
        texture = window->renderer().createTexture(16, 16, px.data());
        ASSERT_TRUE(texture);
    }
    eng::Renderer& r() { return window->renderer(); }
    // Members are destroyed in reverse order, so the fixture lets go of the texture before the
    // window whose renderer made it. Keep window declared first.
    std::unique_ptr<eng::Window> window;
    std::shared_ptr<eng::Texture> texture;
};

// A positive rotation turns counterclockwise and comes after the flips. With flipX the upper right
// corner is red; a turn of 90 carries that corner to the upper left, where the case expects red. A
// negative size mirrors as a flip does, so mirrored width together with flipX gives the plain
// picture again.
TEST_F(BlitRenderer, QuadrantsLandWhereFlipsTurnsAndMirroredSizesPutThem) {
    ASSERT_TRUE(r().blitsQuads()) << "the offscreen target is SDL's software renderer";
    struct Case {
        const char* what;
        Vec2 size;
        float rotation;
        bool flipX, flipY;
        Color tint;
        Color upperLeft, upperRight, lowerLeft, lowerRight;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", {80, 80}, 0, false, false, kWhite, kRed, kGreen, kBlue, kWhite},
        {"flipX", {80, 80}, 0, true, false, kWhite, kGreen, kRed, kWhite, kBlue},
        {"flipY", {80, 80}, 0, false, true, kWhite, kBlue, kWhite, kRed, kGreen},
        {"both flips", {80, 80}, 0, true, true, kWhite, kWhite, kBlue, kGreen, kRed},
        {"turned 90", {80, 80}, 90, false, false, kWhite, kGreen, kWhite, kRed, kBlue},
        {"turned 180", {80, 80}, 180, false, false, kWhite, kWhite, kBlue, kGreen, kRed},
        {"turned -90", {80, 80}, -90, false, false, kWhite, kBlue, kRed, kWhite, kGreen},
        {"flipX then turned 90", {80, 80}, 90, true, false, kWhite, kRed, kBlue, kGreen, kWhite},
        {"mirrored width", {-80, 80}, 0, false, false, kWhite, kGreen, kRed, kWhite, kBlue},
        {"mirrored height", {80, -80}, 0, false, false, kWhite, kBlue, kWhite, kRed, kGreen},
        {"mirrored width, flipX", {-80, 80}, 0, true, false, kWhite, kRed, kGreen, kBlue, kWhite},
        // The same picture as a flip then a turn: the corners say so.
        {"mirrored width, turned 90", {-80, 80}, 90, false, false, kWhite, kRed, kBlue, kGreen, kWhite},
        {"tinted yellow", {80, 80}, 0, false, false, kYellow, kRed, kGreen, kBlack, kYellow},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r().beginFrame(kBackground);
        eng::Quad q;
        q.position = {100, 100};
        q.size = c.size;
        q.rotation = c.rotation;
        q.flipX = c.flipX;
        q.flipY = c.flipY;
        q.color = c.tint;
        // The default Rect selects the whole texture, as the four expected colours show.
        r().drawTexture(*texture, eng::Rect{}, q);
        r().endFrame();
        // The quad spans 60 to 140 on both axes, so these points, 20 from its centre, are the
        // middles of its four quadrants. y = 120 is the upper half.
        const Color ul = r().pixel(80, 120), ur = r().pixel(120, 120), ll = r().pixel(80, 80),
                    lr = r().pixel(120, 80);
        EXPECT_TRUE(near(ul, c.upperLeft)) << "upper left " << name(ul);
        EXPECT_TRUE(near(ur, c.upperRight)) << "upper right " << name(ur);
        EXPECT_TRUE(near(ll, c.lowerLeft)) << "lower left " << name(ll);
        EXPECT_TRUE(near(lr, c.lowerRight)) << "lower right " << name(lr);
        EXPECT_TRUE(near(r().pixel(150, 150), kBackground)) << "outside the quad";
    }
}

TEST_F(BlitRenderer, PartOfATextureAndHalfTransparentTintsBlend) {
    r().beginFrame(kBlack);
    eng::Quad q;
    q.position = {100, 100};
    q.size = {80, 40};
    // The bottom row of the texture: blue then white.
    r().drawTexture(*texture, eng::Rect{0, 8, 16, 8}, q);
    // q keeps its size of 80 by 40, so this quad covers y 20 to 60 and stays clear of the first,
    // which covers y 80 to 120.
    q.position = {100, 40};
    q.color = {1, 1, 1, 0.5f};
    r().drawTexture(*texture, eng::Rect{8, 0, 8, 8}, q);  // the green quadrant, half see-through
    r().endFrame();
    EXPECT_TRUE(near(r().pixel(70, 100), kBlue)) << name(r().pixel(70, 100));
    EXPECT_TRUE(near(r().pixel(130, 100), kWhite)) << name(r().pixel(130, 100));
    // Full green at alpha 0.5 over black gives 1 * 0.5 + 0 * 0.5 = 0.5, while red stays 0.
    const Color half = r().pixel(100, 40);
    EXPECT_NEAR(half.g, 0.5f, 0.05f) << name(half);
    EXPECT_NEAR(half.r, 0.0f, 0.05f) << name(half);
}

TEST_F(BlitRenderer, UntexturedQuadsAndTrianglesKeepTheirOrder) {
    struct Case {
        const char* what;
        bool triangleFirst;
        float rotation;
        Color centre;
    };
    const Case cases[] = {
        {"triangle under an upright rect", true, 0, kGreen},
        {"upright rect under a triangle", false, 0, kRed},
        {"triangle under a turned quad", true, 45, kGreen},
        {"turned quad under a triangle", false, 45, kRed},
    };
    const Vec2 tri[3] = {{40, 40}, {160, 40}, {100, 170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r().beginFrame(kBackground);
        eng::Quad q;
        q.position = {100, 90};
        q.size = {60, 60};
        q.rotation = c.rotation;
        q.color = kGreen;
        if (c.triangleFirst) r().fillTriangles(tri, 3, kRed);
        r().fillQuad(q);
        if (!c.triangleFirst) r().fillTriangles(tri, 3, kRed);
        r().endFrame();
        // Both shapes cover (100, 90), so the one queued last decides its colour.
        EXPECT_TRUE(near(r().pixel(100, 90), c.centre)) << name(r().pixel(100, 90));
        EXPECT_TRUE(near(r().pixel(60, 50), kRed))
            << "triangle outside the quad " << name(r().pixel(60, 50));
        // The turned quad leaves its bounding box's corner free; the upright one covers it.
        const Color corner = r().pixel(73, 63);
        // The point is 27 from the quad's centre on both axes. Upright, the quad reaches 30 and
        // covers it; turned by 45 degrees, it covers only points whose two distances add up to at
        // most 42.4, and here they make 54. So green needs an upright quad drawn last.
        EXPECT_TRUE(near(corner, c.rotation == 0 && c.triangleFirst ? kGreen : kRed))
            << name(corner);
        // Sending each shape on its own would keep the order too; the count shows that both went
        // out together.
        EXPECT_EQ(r().stats().drawCalls, 1) << "one untextured run";
    }
}

// A nine-slice sprite at fractional sizes and positions (a UI scale such as 0.4375) shows no
// seam: its nine pieces meet on whole pixels, so nothing of what lies beneath shows between them.
TEST_F(BlitRenderer, NineSlicePiecesMeetWithoutSeamsAtFractionalScales) {
    std::vector<uint32_t> px(48 * 48, 0xffffffffu);
    auto white = r().createTexture(48, 48, px.data());
    ASSERT_TRUE(white);
    eng::Sprite sprite;
    sprite.texture = white;
    sprite.naturalSize = {96.0f, 96.0f};  // a texture at half the design size
    sprite.border = {32.0f, 32.0f, 32.0f, 32.0f};
    int seams = 0;
    for (float k : {0.4375f, 0.5f, 0.61f, 0.73f, 0.8333f, 0.97f}) {
        for (float shift : {0.0f, 0.25f, 0.5f, 0.8f}) {
            r().beginFrame(kBackground);
            eng::Quad q;
            q.position = {100.0f + shift, 100.0f + shift * 0.7f};
            // At scale 0.4375 this is 83.125 by 50.75 pixels, so the outer edges fall between
            // whole pixels.
            q.size = {190.0f * k, 116.0f * k};
            r().drawSprite(sprite, q);
            r().endFrame();
            // The checked area is drawn in from the sprite's edge, where pixels may be partly
            // covered. For scale 0.4375 and no shift the left edge is 58.4375, which gives x0 =
            // 60; the right edge is 141.5625, which gives x1 = 140, itself not checked.
            const int x0 = static_cast<int>(std::ceil(q.position.x - q.size.x * 0.5f)) + 1;
            const int x1 = static_cast<int>(std::floor(q.position.x + q.size.x * 0.5f)) - 1;
            const int y0 = static_cast<int>(std::ceil(q.position.y - q.size.y * 0.5f)) + 1;
            const int y1 = static_cast<int>(std::floor(q.position.y + q.size.y * 0.5f)) - 1;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    if (!near(r().pixel(x, y), kWhite)) {
                        ++seams;
                        // Only the first four bad pixels are printed, since one seam can run the
                        // whole length of the sprite; the count still takes in the rest.
                        if (seams < 5) ADD_FAILURE() << "scale " << k << " shift " << shift << ": "
                                                     << name(r().pixel(x, y)) << " at " << x << "," << y;
                    }
                }
            }
        }
    }
    EXPECT_EQ(seams, 0);
}

}  // namespace
