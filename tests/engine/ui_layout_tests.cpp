// UI layout: the canvas scale rule, anchors / pivots / stretch, nested rects on a scaled canvas,
// moving an element by screen pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace {

using eng::Rect;
using eng::ScaleMode;
using eng::Vec2;

// Checks the UI layout arithmetic on two levels. Tables feed literal inputs to the static
// functions computeScale and computeRect, and a fixture then builds a canvas in a World and reads
// rects back through live components. The fixture tests start from a 1080 x 1920 screen scaled by
// width against a 1480-unit reference, so one canvas unit is 1080/1480 of a pixel and a pixel rect
// is the canvas rect times that factor. Rects are compared field by field, with a looser tolerance
// where scaled numbers are involved.
void expectRectNear(const Rect& a, const Rect& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.width, b.width, tol);
    EXPECT_NEAR(a.height, b.height, tol);
}

// Rows are filled by position, so a field added or moved here shifts the meaning of the values in
// the table below.
struct ScaleCase {
    const char* name;
    ScaleMode mode;
    Vec2 reference;
    // 0 takes the width ratio, 1 the height ratio, and values between mix the logarithms of the
    // two.
    float match;
    float constant;
    Vec2 screen;
    float expected;
};

// The blend is done on base-2 logs. Half way: ratios 2000/1000 = 2 and 500/1000 = 0.5 have logs 1
// and -1, which average to 0, so the scale is 1, where a plain average would give 1.25. Quarter
// way: ratios 4 and 1 have logs 2 and 0, and 0.75 * 2 + 0.25 * 0 = 1.5. The clamped row has ratios
// 2 and 4, and a match of 3 counts as 1, giving 4.
TEST(CanvasScalerTest, ScaleRuleTable) {
    const ScaleCase cases[] = {
        {"width only, portrait phone",
         ScaleMode::ScaleWithScreenSize,
         {1480, 720},
         0.0f,
         1.0f,
         {1080, 1920},
         1080.0f / 1480.0f},
        {"height only",
         ScaleMode::ScaleWithScreenSize,
         {1480, 720},
         1.0f,
         1.0f,
         {1080, 1920},
         1920.0f / 720.0f},
        {"half way blends in log space",
         ScaleMode::ScaleWithScreenSize,
         {1000, 1000},
         0.5f,
         1.0f,
         {2000, 500},
         1.0f},
        {"quarter way",
         ScaleMode::ScaleWithScreenSize,
         {1000, 1000},
         0.25f,
         1.0f,
         {4000, 1000},
         std::exp2(1.5f)},
        {"match above 1 is clamped",
         ScaleMode::ScaleWithScreenSize,
         {100, 100},
         3.0f,
         1.0f,
         {200, 400},
         4.0f},
        {"zero reference falls back to 1",
         ScaleMode::ScaleWithScreenSize,
         {0, 720},
         0.0f,
         1.0f,
         {1080, 1920},
         1.0f},
        {"no screen yet falls back to 1",
         ScaleMode::ScaleWithScreenSize,
         {1480, 720},
         0.0f,
         1.0f,
         {0, 0},
         1.0f},
        {"constant pixel size",
         ScaleMode::ConstantPixelSize,
         {1480, 720},
         0.0f,
         2.0f,
         {1080, 1920},
         2.0f},
        {"constant of zero falls back to 1",
         ScaleMode::ConstantPixelSize,
         {1480, 720},
         0.0f,
         0.0f,
         {1080, 1920},
         1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(
            eng::CanvasScaler::computeScale(c.mode, c.reference, c.match, c.constant, c.screen),
            c.expected, 1e-5f);
    }
}

struct RectCase {
    const char* name;
    Rect parent;
    // Anchors and pivot are fractions, of the parent and of the element itself; position and size
    // delta are in the parent's units.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;
};

// Size is the anchor span plus the size delta. The pivot point sits inside the anchor span at the
// pivot's fraction, moved by the anchored position, and the corner is that point minus pivot times
// size. For the negative size delta row: the size is 1000 - 20 by 500 - 40, the pivot point is
// (500, 250), and the corner is 500 - 490 = 10 and 250 - 230 = 20.
TEST(RectTransformTest, LayoutRuleTable) {
    const Rect p{0, 0, 1000, 500};
    const RectCase cases[] = {
        {"fixed size, centred",
         p,
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 50},
         {450, 225, 100, 50}},
        {"bottom-left anchor and pivot",
         p,
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {100, 50},
         {10, 20, 100, 50}},
        {"top-right anchor and pivot, inset",
         p,
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {890, 440, 100, 50}},
        {"centre anchor, bottom-left pivot",
         p,
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {100, 50},
         {500, 250, 100, 50}},
        {"full stretch", p, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {0, 0, 1000, 500}},
        {"stretch with negative size delta insets",
         p,
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -40},
         {10, 20, 980, 460}},
        {"stretch with bottom-left pivot moves by the offset",
         p,
         {0, 0},
         {1, 1},
         {0, 0},
         {5, 5},
         {-10, -10},
         {5, 5, 990, 490}},
        {"horizontal stretch band",
         p,
         {0, .5f},
         {1, .5f},
         {.5f, .5f},
         {0, 30},
         {0, 80},
         {0, 240, 1000, 80}},
        {"partial anchors",
         p,
         {.25f, 0},
         {.75f, 1},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {250, 0, 500, 500}},
        {"offset parent",
         {100, 200, 400, 300},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {10, 10},
         {300, 350, 10, 10}},
    };
    // The trace puts the row's name into a failure message, since all rows share one expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRectNear(eng::RectTransform::computeRect(c.parent, c.anchorMin, c.anchorMax, c.pivot,
                                                       c.anchoredPosition, c.sizeDelta),
                       c.expected);
    }
}

class CanvasLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.setSize(1080, 1920);
        world.setService<eng::Screen>(&screen);
        canvasObject = &world.createObject("Canvas");
        canvasObject->addComponent<eng::Canvas>();
        auto& scaler = canvasObject->addComponent<eng::CanvasScaler>();
        scaler.scaleMode = ScaleMode::ScaleWithScreenSize;
        // With a match of 0 the 720 has no influence on the scale; only the width ratio counts.
        scaler.referenceResolution = {1480, 720};
        scaler.matchWidthOrHeight = 0.0f;
    }
    // Leaves the anchors, pivot and size at the component's defaults; each test sets only the
    // fields it is about.
    eng::RectTransform& add(eng::SceneObject& parent, const char* name) {
        auto& o = world.createObject(name, &parent);
        return o.addComponent<eng::RectTransform>();
    }
    eng::World world;
    eng::Screen screen;
    eng::SceneObject* canvasObject = nullptr;
};

TEST_F(CanvasLayoutTest, CanvasCoversTheScreenInCanvasUnits) {
    const auto* canvas = canvasObject->getComponent<eng::Canvas>();
    const float s = 1080.0f / 1480.0f;
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-6f);
    // The width comes back to exactly the reference, while the height follows the screen's shape:
    // 1920 * 1480 / 1080 is about 2631 units.
    expectRectNear(canvas->rect(), {0, 0, 1480, 1920 / s}, 1e-2f);
    // A RectTransform on the canvas object itself is the whole canvas, whatever its values.
    auto& own = canvasObject->addComponent<eng::RectTransform>();
    // A size that would show up in the result if the canvas object's own transform were laid out
    // like a child's.
    own.sizeDelta = {5, 5};
    expectRectNear(own.screenRect(), {0, 0, 1080, 1920}, 1e-2f);
}

TEST_F(CanvasLayoutTest, NestedRectsScaleToPixels) {
    const float s = 1080.0f / 1480.0f;
    auto& panel = add(*canvasObject, "Panel");
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    panel.sizeDelta = {-200, -200};  // 100 units in from every edge
    auto& button = add(panel.sceneObject(), "Button");
    // Both anchors on one point give a zero span, so the size delta alone is the button's size.
    button.anchorMin = button.anchorMax = {1, 0};
    button.pivot = {1, 0};
    button.anchoredPosition = {-20, 40};
    button.sizeDelta = {300, 120};
    // An object without a RectTransform between them passes its parent's rect through.
    auto& holder = world.createObject("Holder", &button.sceneObject());
    auto& icon = holder.addComponent<eng::RectTransform>();
    icon.anchorMin = {0, 0};
    icon.anchorMax = {1, 1};
    icon.sizeDelta = {-20, -20};

    expectRectNear(panel.canvasRect(), {100, 100, 1280, 1920 / s - 200}, 1e-2f);
    // The panel's bottom-right corner is (1380, 100). The offset puts the pivot at (1360, 140),
    // and since the pivot is the button's right edge, its left edge is 300 further left at 1060.
    expectRectNear(button.canvasRect(), {1380 - 20 - 300, 140, 300, 120}, 1e-2f);
    expectRectNear(button.screenRect(), {1060 * s, 140 * s, 300 * s, 120 * s}, 1e-2f);
    // The icon stretches over the button, not over the canvas, and loses 10 units on each side:
    // 1060 + 10, 140 + 10, 300 - 20, 120 - 20.
    expectRectNear(icon.screenRect(), {1070 * s, 150 * s, 280 * s, 100 * s}, 1e-2f);
}

TEST_F(CanvasLayoutTest, ScreenChangeRelaysOutEverything) {
    auto& r = add(*canvasObject, "Right");
    r.anchorMin = r.anchorMax = {1, .5f};
    r.pivot = {1, .5f};
    r.sizeDelta = {148, 148};
    // The element hugs the right edge: 148 units are 108 pixels here, from 972 to 1080.
    EXPECT_NEAR(r.screenRect().x + r.screenRect().width, 1080.0f, 1e-2f);
    // No layout call follows the resize, so the next read has to reflect the new screen by itself.
    // The canvas is now 1480 x 720 units, which puts the element at 1480 - 148 = 1332 and (720 -
    // 148) / 2 = 286.
    screen.setSize(1480, 720);  // scale 1 now
    expectRectNear(r.screenRect(), {1332, 286, 148, 148}, 1e-2f);
}

TEST_F(CanvasLayoutTest, SettingScreenPositionMovesPivotAndChildren) {
    auto& holder = add(*canvasObject, "PanelHolder");
    holder.sizeDelta = {1480, 1000};
    auto& page = add(holder.sceneObject(), "Page 2");
    page.anchoredPosition = {2 * 1480.0f, 0};  // the third page, one canvas width per page
    const Vec2 start = holder.screenPosition();
    // The holder's pivot starts at the middle of the 1080-pixel screen.
    EXPECT_NEAR(start.x, 540.0f, 1e-2f);
    // Pages a canvas width apart sit one screen width apart on screen.
    EXPECT_NEAR(page.screenPosition().x - start.x, 2 * 1080.0f, 1e-2f);

    const Vec2 target{start.x - 2 * 1080.0f, start.y};
    // Takes pixels but has to store canvas units: a move of -2160 pixels divided by 1080/1480 is
    // -2960 units, which is what the anchored position is checked against below.
    holder.setScreenPosition(target);
    EXPECT_NEAR(holder.screenPosition().x, target.x, 1e-2f);
    EXPECT_NEAR(holder.screenPosition().y, target.y, 1e-2f);
    EXPECT_NEAR(holder.anchoredPosition.x, -2 * 1480.0f, 1e-1f);
    // The third page is now where the holder was.
    EXPECT_NEAR(page.screenPosition().x, start.x, 1e-2f);
}

}  // namespace
