// The page swiper: drag following, the turn threshold, the ends of the row, the smooth-step
// glide and overlapping glides.
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "frontend_fixture.h"
#include "game/workshop/PageSwiper.h"

using menutest::MenuFixture;

namespace {

eng::PointerEvent drag(float dx) {
    eng::PointerEvent e;
    e.pressPosition = {500.0f, 800.0f};
    e.position = {500.0f + dx, 800.0f};
    return e;
}

struct SwiperFixture : MenuFixture {
    PageSwiper* swiper = nullptr;
    float startX = 0.0f;
    explicit SwiperFixture(int width = 1000) : MenuFixture({}, width, 1778) {
        loadMenu();
        openChangeBall();
        swiper = get<PageSwiper>("Canvas/ChangeBall/Pages");
        startX = swiper->holderPosition().x;
    }
    float x() const { return swiper->holderPosition().x - startX; }
};

}  // namespace

struct TurnCase {
    const char* label;
    int startPage;
    float dx;  // finger movement; negative is to the left
    int pageAfter;
};

TEST(PageSwiperTurn, ThresholdAndEndsOfTheRowDecideThePage) {
    const TurnCase cases[] = {
        {"200 px left turns on", 1, -200.0f, 2},
        {"199 px left glides back", 1, -199.0f, 1},
        {"200 px right turns back", 3, 200.0f, 2},
        {"first page dragged right", 1, 500.0f, 1},
        {"last page dragged left", 8, -600.0f, 8},
        {"a long drag turns one page only", 2, -2500.0f, 3},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.label);
        SwiperFixture f;
        for (int p = 1; p < c.startPage; ++p) f.swipe(-1000.0f);
        ASSERT_EQ(f.swiper->currentPage, c.startPage);
        f.swipe(c.dx);
        EXPECT_EQ(f.swiper->currentPage, c.pageAfter);
        EXPECT_NEAR(f.x(), -1000.0f * static_cast<float>(c.pageAfter - 1), 0.01f);
        EXPECT_NEAR(f.swiper->restingPosition().x - f.startX,
                    -1000.0f * static_cast<float>(c.pageAfter - 1), 0.01f);
    }
}

TEST(PageSwiperTurn, AShortDragLeavesTheButtonsAndATurnSetsThem) {
    SwiperFixture f;
    f.find("Canvas/ChangeBall/Buy")->setActive(false);
    f.swipe(-199.0f);  // page 2 would show the buy button; a glide back must not touch it
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Buy"));
    f.swipe(-200.0f);
    EXPECT_TRUE(f.shown("Canvas/ChangeBall/Buy"));

    // Dragging the first page right sets the buttons for skin 0 again.
    f.swipe(1000.0f);
    ASSERT_EQ(f.swiper->currentPage, 1);
    f.find("Canvas/ChangeBall/Buy")->setActive(true);
    f.swipe(500.0f);
    EXPECT_EQ(f.swiper->currentPage, 1);
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Buy"));
}

TEST(PageSwiperDrag, TheRowFollowsTheFingerFromItsRestingPlace) {
    SwiperFixture f;
    f.swipe(-1000.0f);  // rest at page 2
    const eng::Vec3 rest = f.swiper->restingPosition();
    f.swiper->onDrag(drag(-300.0f));
    EXPECT_NEAR(f.swiper->holderPosition().x, rest.x - 300.0f, 0.01f);
    f.swiper->onDrag(drag(+4000.0f));  // nothing bounds the row while the finger is down
    EXPECT_NEAR(f.swiper->holderPosition().x, rest.x + 4000.0f, 0.01f);
    EXPECT_NEAR(f.swiper->holderPosition().y, rest.y, 0.01f);
}

TEST(PageSwiperDrag, ADragOnAPageReachesTheSwiperThroughTheUi) {
    SwiperFixture f;
    f.frames(61);  // the fade from black covers the screen (and takes the pointer) for a second
    const eng::Vec2 press = f.get<eng::RectTransform>("Canvas/ChangeBall/Pages")->screenPosition();
    f.pointer = {true, true, false, press};
    f.frames(1);
    for (int i = 1; i <= 10; ++i) {
        f.pointer = {true, false, false, {press.x - 30.0f * static_cast<float>(i), press.y}};
        f.frames(1);
    }
    EXPECT_NEAR(f.x(), -300.0f, 0.5f) << "the row follows the drag";
    f.pointer = {false, false, true, {press.x - 300.0f, press.y}};
    f.frames(40);
    EXPECT_EQ(f.swiper->currentPage, 2);
    EXPECT_NEAR(f.x(), -1000.0f, 0.01f);
}

TEST(PageSwiperGlide, SmoothStepReachesItsTargetExactlyAfterEasingSeconds) {
    SwiperFixture f;
    f.swiper->easing = 0.5f;
    f.swiper->onDrag(drag(-400.0f));
    f.swiper->onDragEnd(drag(-400.0f));
    // The first step ran inside the release: t = 1/30, from -400 towards -1000.
    auto expected = [](float t) {
        const float u = t > 1.0f ? 1.0f : t;
        return -400.0f + (-600.0f) * (3.0f * u * u - 2.0f * u * u * u);
    };
    EXPECT_NEAR(f.x(), expected(1.0f / 30.0f), 0.05f);
    f.frames(14);  // t = 15/30: halfway in time is halfway in space
    EXPECT_NEAR(f.x(), -700.0f, 0.05f);
    f.frames(15);  // t = 30/30 = 1
    EXPECT_NEAR(f.x(), -1000.0f, 0.05f);
    f.frames(1);  // the pass beyond 1 writes the end exactly, then the glide is over
    EXPECT_FLOAT_EQ(f.x(), -1000.0f);
    f.swiper->onDrag(drag(-10.0f));
    f.frames(5);
    EXPECT_NEAR(f.x(), -1010.0f, 0.01f) << "no glide keeps writing after its time";
}

TEST(PageSwiperGlide, TwoQuickSwipesRestAtTheLaterTarget) {
    SwiperFixture f;
    f.swiper->onDrag(drag(-300.0f));
    f.swiper->onDragEnd(drag(-300.0f));
    f.frames(5);
    f.swiper->onDrag(drag(-300.0f));
    f.swiper->onDragEnd(drag(-300.0f));
    f.frames(60);
    EXPECT_EQ(f.swiper->currentPage, 3);
    EXPECT_FLOAT_EQ(f.x(), -2000.0f);
}
