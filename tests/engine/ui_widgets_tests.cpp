// Rich text markup, text placement, label caching, image fills and slider fills, drawn through a
// recording painter (no renderer needed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

namespace {

using eng::Color;
using eng::Rect;
using eng::RunStyle;
using eng::TextRun;
using eng::Vec2;

// Compares each side on its own and carries on after a mismatch, so one failure shows all the
// sides that are off. The tolerance absorbs float rounding in the layout arithmetic.
void expectRectNear(const Rect& a, const Rect& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.width, b.width, tol);
    EXPECT_NEAR(a.height, b.height, tol);
}

// Characters are size/2 wide and a line is `size` tall.
Vec2 fakeMeasure(std::string_view s, const RunStyle& st) {
    // "abcd" at size 10 gives 4 * 10 * 0.5 = 20 by 10. Bold does not widen the text, and an empty
    // string still has the full height.
    return {static_cast<float>(s.size()) * st.size * 0.5f, st.size};
}

// One painter call, flattened so that all kinds fit in one list. For an image, text holds the
// sprite's path; uv is filled for images only and stays zero otherwise.
struct Draw {
    std::string kind;  // "fill", "image", "text"
    Rect rect;
    Color color;
    std::string text;
    Rect uv;
};

// Stands in for a renderer by appending each call to draws, so the order of the list is the order
// of drawing. Text is measured with the fixed fakeMeasure, which makes the expected rectangles
// computable by hand.
class RecordingPainter : public eng::UiPainter {
public:
    void fillRect(const Rect& rect, Color color) override {
        draws.push_back({"fill", rect, color, {}, {}});
    }
    void drawImage(const eng::SpriteRef& sprite, const Rect& rect, const Rect& uv, Color color,
                   bool) override {
        draws.push_back({"image", rect, color, sprite.path, uv});
    }
    Vec2 measureText(std::string_view text, const RunStyle& style) override {
        ++measures;
        return fakeMeasure(text, style);
    }
    void drawText(std::string_view text, const RunStyle& style, Vec2 at) override {
        // Calls fakeMeasure directly rather than measureText, so drawing does not raise the
        // measures count that the caching test compares.
        const Vec2 size = fakeMeasure(text, style);
        draws.push_back({"text", {at.x, at.y, size.x, size.y}, style.color, std::string(text), {}});
    }
    std::vector<Draw> draws;
    // Grows over the painter's whole life; tests compare it before and after instead of expecting
    // a fixed number.
    int measures = 0;
};

// --------------------------------------------------------------- rich text

struct RunExpect {
    std::string text;
    bool bold;
    // As 0xRRGGBB, turned into a colour with Color::hex when compared.
    unsigned rgb;
    float size;
};

struct MarkupCase {
    const char* input;
    std::vector<RunExpect> runs;
};

// Each input is parsed with a size 10 base and compared run by run. Tags nest: after the inner
// size 8 closes, the text is back at 24, not at 10. In the last case the bold close arrives while
// size is innermost, so it stays as text; the size close then works, and y is still bold at size
// 10.
TEST(RichTextTest, MarkupTable) {
    // Also the colour a default RunStyle is expected to carry, since the base below sets only the
    // size.
    const unsigned W = 0xffffff;
    const MarkupCase cases[] = {
        {"plain", {{"plain", false, W, 10}}},
        {"a<b>b</b>c", {{"a", false, W, 10}, {"b", true, W, 10}, {"c", false, W, 10}}},
        {"<color=#FF0000>red <b>both</b></color> x",
         {{"red ", false, 0xff0000, 10}, {"both", true, 0xff0000, 10}, {" x", false, W, 10}}},
        {"<size=24>big<size=8>small</size>big</size>",
         {{"big", false, W, 24}, {"small", false, W, 8}, {"big", false, W, 24}}},
        {"<color=yellow>ok</color>", {{"ok", false, 0xffff00, 10}}},
        {"<b>left open", {{"left open", true, W, 10}}},
        // Not tags: shown as written.
        {"<q>x</q>", {{"<q>x</q>", false, W, 10}}},
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", false, W, 10}}},
        {"<color=#FFF>x", {{"<color=#FFF>x", false, W, 10}}},
        {"<size=0>x<size=-3>y<size=big>z", {{"<size=0>x<size=-3>y<size=big>z", false, W, 10}}},
        {"<b=1>x</b>", {{"<b=1>x</b>", false, W, 10}}},
        {"1 < 2 and 3 > 2", {{"1 < 2 and 3 > 2", false, W, 10}}},
        {"no close <b", {{"no close <b", false, W, 10}}},
        // A closing tag must close the innermost open one.
        {"<b><size=20>x</b></size>y", {{"x</b>", true, W, 20}, {"y", true, W, 10}}},
    };
    RunStyle base;
    base.size = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto runs = eng::RichText::parse(c.input, base);
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].style.bold, c.runs[i].bold);
            EXPECT_EQ(runs[i].style.color, Color::hex(c.runs[i].rgb));
            EXPECT_FLOAT_EQ(runs[i].style.size, c.runs[i].size);
        }
    }
}

TEST(RichTextTest, ColourWithAlphaAndStripping) {
    const auto runs = eng::RichText::parse("<color=#00FF0080>g</color>", RunStyle{});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].style.color.a, 128.0f / 255.0f, 1e-6f);
    // Stripping follows the same rule as parsing: known tags vanish, while the unknown one at the
    // end stays as written.
    EXPECT_EQ(eng::RichText::stripTags("<b>Loading</b> (<color=#FFD23F>45</color>%) <x>"),
              "Loading (45%) <x>");
}

// --------------------------------------------------------------- placement

TEST(TextLayoutTest, AlignsLinesInTheBox) {
    RunStyle s;
    s.size = 10;  // 5 px per character, 10 px lines
    const std::vector<TextRun> runs = {{"abcd\nab", s}};
    // y grows upwards, so the box's top edge is at 200 and the first 10 px line has its bottom at
    // 190.
    const Rect box{100, 100, 100, 100};
    struct Case {
        eng::TextAnchor anchor;
        Rect first, second;
    };
    // For MiddleCenter, the 20 px line starts at 100 + (100 - 20) / 2 = 140 and the 10 px line at
    // 145, as each line is centred by its own width. The two lines are 20 px tall together, so the
    // block spans y 140 to 160.
    const Case cases[] = {
        {eng::TextAnchor::UpperLeft, {100, 190, 20, 10}, {100, 180, 10, 10}},
        {eng::TextAnchor::MiddleCenter, {140, 150, 20, 10}, {145, 140, 10, 10}},
        {eng::TextAnchor::LowerRight, {180, 110, 20, 10}, {190, 100, 10, 10}},
        {eng::TextAnchor::UpperRight, {180, 190, 20, 10}, {190, 180, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const auto placed = eng::TextLayout::layout(runs, box, c.anchor, fakeMeasure);
        ASSERT_EQ(placed.size(), 2u);
        expectRectNear(placed[0].rect, c.first);
        expectRectNear(placed[1].rect, c.second);
    }
}

TEST(TextLayoutTest, RunsFollowEachOtherAndShareTheLineBottom) {
    RunStyle small;
    small.size = 10;
    RunStyle big = small;
    big.size = 20;
    // One newline ends the big run and another opens the next, so the line between them has no
    // characters and yields no piece, only height.
    const std::vector<TextRun> runs = {{"ab", small}, {"cd\n", big}, {"\nx", small}};
    const auto placed =
        eng::TextLayout::layout(runs, {0, 0, 200, 100}, eng::TextAnchor::UpperLeft, fakeMeasure);
    ASSERT_EQ(placed.size(), 3u);
    expectRectNear(placed[0].rect, {0, 80, 10, 10});  // line 1 is 20 tall: bottom at 80
    expectRectNear(placed[1].rect, {10, 80, 20, 20});
    // Line 2 is empty (its height from the style it is in), line 3 holds "x".
    expectRectNear(placed[2].rect, {0, 60, 5, 10});
}

TEST(TextLayoutTest, WrapsBetweenWordsAndKeepsOnePiecePerStyledStretch) {
    RunStyle s;
    s.size = 10;  // 5 px per character
    RunStyle bold = s;
    bold.bold = true;
    // The word "ccc" is split over two runs with no space between them, so wrapping has to treat
    // it as one word and move both parts together.
    const std::vector<TextRun> runs = {{"aaa bbb c", s}, {"cc", bold}, {" ddddddddddddd e", s}};
    const auto placed = eng::TextLayout::layout(runs, {0, 0, 50, 100}, eng::TextAnchor::UpperRight,
                                                fakeMeasure, true);
    std::vector<std::string> texts;
    for (const auto& p : placed) texts.push_back(p.text);
    // "aaa bbb" fits in 50 px; "ccc" (two styles) does not fit after it; the long word gets a
    // line of its own although it is wider than the box.
    EXPECT_EQ(texts, (std::vector<std::string>{"aaa bbb", "c", "cc", "ddddddddddddd", "e"}));
    ASSERT_EQ(placed.size(), 5u);
    // Seven characters are 35 px, so the line starts at 50 - 35 = 15. Adding " ccc" would make 55
    // px, more than the box holds.
    expectRectNear(placed[0].rect, {15, 90, 35, 10});  // trailing space dropped: right-aligned
    expectRectNear(placed[1].rect, {35, 80, 5, 10});   // "c" + "cc " trimmed to "cc"
    expectRectNear(placed[2].rect, {40, 80, 10, 10});
    // Thirteen characters are 65 px; right alignment holds the right edge at 50, so the overflow
    // goes out on the left, to -15.
    expectRectNear(placed[3].rect, {-15, 70, 65, 10});
    expectRectNear(placed[4].rect, {45, 60, 5, 10});
    // Without wrap the same text stays on one line.
    EXPECT_EQ(
        eng::TextLayout::layout(runs, {0, 0, 50, 100}, eng::TextAnchor::UpperLeft, fakeMeasure)
            .size(),
        3u);
}

// --------------------------------------------------------------- components on a canvas

class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The canvas gets no CanvasScaler, and element sizes reach the painter unscaled, so
        // expected rectangles can be written in the same units.
        screen.setSize(400, 200);
        world.setService<eng::Screen>(&screen);
        canvas = &world.createObject("Canvas");
        canvas->addComponent<eng::Canvas>();
    }
    // Puts both anchors and the pivot at the parent's lower left corner. The anchored position is
    // then the element's own corner and sizeDelta its plain size, so r is the rectangle relative
    // to the parent.
    eng::RectTransform& element(eng::SceneObject& parent, const char* name, Rect r) {
        auto& o = world.createObject(name, &parent);
        auto& rt = o.addComponent<eng::RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = r.min();
        rt.sizeDelta = r.size();
        return rt;
    }
    // Clears the recording first, so the result holds one frame only, and returns a copy that a
    // later draw does not change. The measures count is left running.
    std::vector<Draw> draw() {
        painter.draws.clear();
        ui.draw(painter);
        return painter.draws;
    }
    eng::World world;
    eng::Screen screen;
    // Has to stay below world: members are built in the order they are declared, and this one
    // takes world.
    eng::UiSystem ui{world};
    RecordingPainter painter;
    eng::SceneObject* canvas = nullptr;
};

TEST_F(UiDrawTest, LabelLayoutIsKeptUntilSomethingChanges) {
    auto& rt = element(*canvas, "Score", {0, 0, 200, 100});
    auto& label = rt.sceneObject().addComponent<eng::Text>();
    label.text = "<b>12</b>3";
    label.fontSize = 20;
    label.alignment = eng::TextAnchor::MiddleCenter;
    auto d = draw();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].text, "12");
    EXPECT_EQ(d[1].text, "3");
    // Three characters at size 20 are 30 px wide: x is (200 - 30) / 2 = 85 and y is (100 - 20) / 2
    // = 40.
    expectRectNear(d[0].rect, {85, 40, 20, 20});  // 30 px of text centred in 200
    expectRectNear(d[1].rect, {105, 40, 10, 20});
    const int measured = painter.measures;
    draw();
    draw();
    // Two more frames with nothing changed must not measure at all.
    EXPECT_EQ(painter.measures, measured);
    // Same length and same tags as before, so only a comparison of the content itself can notice
    // the change.
    label.text = "<b>12</b>4";
    draw();
    EXPECT_GT(painter.measures, measured);
    // With markup off the tags are text.
    label.richText = false;
    // The text is unchanged here, so the kept layout has to depend on the richText flag as well.
    d = draw();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, "<b>12</b>4");
}

TEST_F(UiDrawTest, LabelColourAndGroupAlpha) {
    auto& rt = element(*canvas, "Title", {0, 0, 200, 100});
    auto& group = rt.sceneObject().addComponent<eng::CanvasGroup>();
    group.alpha = 0.5f;
    auto& label = rt.sceneObject().addComponent<eng::Text>();
    label.text = "A<color=#FF0000>B</color>";
    label.color = Color(0, 0, 0, 0.8f);
    auto d = draw();
    ASSERT_EQ(d.size(), 2u);
    // The label's own alpha times the group's: 0.8 * 0.5 = 0.4. The colour from the tag replaces
    // the label's alpha too, so B below gets 1 * 0.5.
    EXPECT_EQ(d[0].color, (Color{0, 0, 0, 0.4f}));
    EXPECT_EQ(d[1].color, (Color{1, 0, 0, 0.5f}));
    group.alpha = 0.0f;
    // At zero alpha nothing is handed to the painter, not even fully transparent text.
    EXPECT_TRUE(draw().empty());
}

TEST_F(UiDrawTest, DrawsCanvasesInSortOrderAndChildrenAfterParents) {
    auto& a = element(*canvas, "A", {0, 0, 10, 10});
    a.sceneObject().addComponent<eng::Image>().color = Color::hex(0x0000ff);
    auto& a1 = element(a.sceneObject(), "A1", {0, 0, 5, 5});
    a1.sceneObject().addComponent<eng::Image>().color = Color::hex(0x00ff00);
    auto& other = world.createObject("Back");
    // Created after the first canvas but sorted below it, so creation order alone would give the
    // wrong result.
    other.addComponent<eng::Canvas>().sortOrder = -3;
    auto& b = element(other, "B", {0, 0, 20, 20});
    b.sceneObject().addComponent<eng::Image>().color = Color::hex(0xff0000);
    auto& hidden = element(*canvas, "Hidden", {0, 0, 20, 20});
    hidden.sceneObject().addComponent<eng::Image>();
    // The inactive element has an image like the others, so a fourth draw would mean it was not
    // skipped.
    hidden.sceneObject().setActive(false);

    auto d = draw();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].color, Color::hex(0xff0000));
    EXPECT_EQ(d[1].color, Color::hex(0x0000ff));
    EXPECT_EQ(d[2].color, Color::hex(0x00ff00));
    EXPECT_EQ(d[0].kind, "fill");  // no sprite: a plain rectangle
}

TEST(ImageTest, FilledAndAspectAreas) {
    eng::Image img;
    img.sprite.path = "bar.svg";
    // Twice as wide as tall, against a square area: the aspect fit is 100 by 50, centred with 25
    // px above and below.
    img.sprite.naturalSize = {200, 100};
    const Rect r{0, 0, 100, 100};
    struct Case {
        const char* name;
        eng::ImageType type;
        eng::FillMethod method;
        int origin;
        float amount;
        bool aspect;
        Rect drawn;
    };
    // Origin 0 fills from the left or bottom and 1 from the right. Amounts outside 0 to 1 are
    // clamped, and a Simple image ignores its amount. With both aspect and fill, the fit comes
    // first: half of the fitted 100 by 50 is 50 by 50.
    const Case cases[] = {
        {"simple", eng::ImageType::Simple, eng::FillMethod::Horizontal, 0, 0.3f, false, r},
        {"left quarter",
         eng::ImageType::Filled,
         eng::FillMethod::Horizontal,
         0,
         0.25f,
         false,
         {0, 0, 25, 100}},
        {"right quarter",
         eng::ImageType::Filled,
         eng::FillMethod::Horizontal,
         1,
         0.25f,
         false,
         {75, 0, 25, 100}},
        {"bottom 40%",
         eng::ImageType::Filled,
         eng::FillMethod::Vertical,
         0,
         0.4f,
         false,
         {0, 0, 100, 40}},
        {"over 1 is full", eng::ImageType::Filled, eng::FillMethod::Vertical, 0, 1.5f, false, r},
        {"empty",
         eng::ImageType::Filled,
         eng::FillMethod::Horizontal,
         0,
         -1.0f,
         false,
         {0, 0, 0, 100}},
        {"aspect fit",
         eng::ImageType::Simple,
         eng::FillMethod::Horizontal,
         0,
         1.0f,
         true,
         {0, 25, 100, 50}},
        {"aspect fit, half filled",
         eng::ImageType::Filled,
         eng::FillMethod::Horizontal,
         0,
         0.5f,
         true,
         {0, 25, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One image serves all the cases, so each must set all five fields or it would inherit the
        // previous case's values.
        img.type = c.type;
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillAmount = c.amount;
        img.preserveAspect = c.aspect;
        expectRectNear(img.drawnArea(r), c.drawn);
    }
}

TEST_F(UiDrawTest, FilledImageHandsThePainterTheFullRectAndTheFillPart) {
    auto& rt = element(*canvas, "Bar", {10, 10, 200, 20});
    auto& img = rt.sceneObject().addComponent<eng::Image>();
    img.sprite.path = "bar.svg";
    img.sprite.naturalSize = {200, 20};
    img.type = eng::ImageType::Filled;
    img.fillAmount = 0.5f;
    auto d = draw();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, "image");
    // The rectangle stays the full 200 by 20 although half is filled; the cut travels separately
    // as the uv width of 0.5.
    expectRectNear(d[0].rect, {10, 10, 200, 20});
    expectRectNear(d[0].uv, {0, 0, 0.5f, 1});
    img.fillAmount = 0.0f;
    // An empty fill makes no painter call at all.
    EXPECT_TRUE(draw().empty());
}

TEST_F(UiDrawTest, SliderFillFollowsTheValue) {
    auto& bar = element(*canvas, "ProgressBar", {0, 0, 200, 20});
    auto& slider = bar.sceneObject().addComponent<eng::Slider>();
    // This middle object has no RectTransform, yet the fill must still be sized against the bar
    // above it.
    auto& fillArea = world.createObject("Fill Area", &bar.sceneObject());
    auto& fill = world.createObject("Fill", &fillArea).addComponent<eng::RectTransform>();
    // Anchors from corner to corner with a zero sizeDelta would cover the full 200 by 20, so a
    // narrower fill in the cases below comes from the slider.
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    fill.sizeDelta = {0, 0};
    fill.sceneObject().addComponent<eng::Image>();
    slider.fillRect = &fill;

    struct Case {
        float min, max, value, normalized, width;
    };
    // For 10, 20, 15 the share is (15 - 10) / (20 - 10) = 0.5, and half of 200 is 100. Values
    // outside the range stop at its ends, and the empty range 5 to 5 gives 0 instead of dividing
    // by zero.
    const Case cases[] = {
        {0, 1, 0.25f, 0.25f, 50}, {0, 1, 0, 0, 0},   {0, 1, 2.0f, 1, 200},
        {10, 20, 15, 0.5f, 100},  {10, 20, 5, 0, 0}, {5, 5, 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.value = c.value;  // written directly, as game code does
        // Checked before drawing, so it must work from the fields as just written and clamp the
        // result by itself.
        EXPECT_NEAR(slider.normalizedValue(), c.normalized, 1e-6f);
        auto d = draw();
        if (c.width > 0) {
            ASSERT_EQ(d.size(), 1u);
            expectRectNear(d[0].rect, {0, 0, c.width, 20});
        } else {
            // A fill of zero width draws nothing, but its rectangle is still checked below, after
            // the draw that brings it up to date.
            EXPECT_TRUE(d.empty());
        }
        expectRectNear(fill.screenRect(), {0, 0, c.width, 20});
    }
    // The stored value is clamped to the range once drawn.
    slider.minValue = 0;
    slider.maxValue = 1;
    // Far above the maximum, so the clamp to 1 in the stored field is plain to see after one draw.
    slider.value = 7;
    draw();
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
}

}  // namespace
