// The stand-in advert overlay: countdown wording, the close button that is live only when the
// advert may close, Escape, presses swallowed while an advert covers the screen, and what it
// draws on an offscreen target.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ads/AdOverlay.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"

namespace {

using eng::AdOverlay;
using eng::AdOverlayState;

// Drives AdOverlay against a LocalAdService with short advert lengths, where the tests move time
// on by calling ads.update(). The fixture starts the service and gives the overlay a screen size;
// a test then shows a placement, sends the overlay a press or Escape, and reads showing() to learn
// whether the advert went. The wording and layout checks need no service, since they call static
// functions of AdOverlay. The last test renders into an offscreen window and judges the picture by
// the share of pixels near a given colour.
eng::AdSettings settings() {
    eng::AdSettings s;
    s.readyDelay = 0.0f;
    s.rewardedLength = 5.0f;
    s.interstitialLength = 3.0f;
    s.placements = {{"rewardedVideo", eng::PlacementKind::Rewarded},
                    {"gotonextlevel", eng::PlacementKind::Interstitial}};
    return s;
}

class AdOverlayTest : public ::testing::Test {
protected:
    AdOverlayTest() {
        eng::setLogToStderr(false);
        ads.initialize("0000000", false);
        // With readyDelay at zero, an update of zero seconds is enough to make the placements
        // ready, so tests can call show() straight away.
        ads.update(0.0f);
        overlay.setScreenSize(kScreen);
    }
    ~AdOverlayTest() override { eng::setLogToStderr(true); }

    eng::Vec2 closeCentre() const { return AdOverlay::layout(kScreen).closeButton.center(); }

    static constexpr eng::Vec2 kScreen{540.0f, 960.0f};
    // Must stay above overlay, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    eng::LocalAdService ads{settings()};
    AdOverlay overlay{ads};
};

struct CountdownCase {
    bool rewarded;
    float secondsLeft;
    const char* text;
};

class CountdownTextTest : public ::testing::TestWithParam<CountdownCase> {};

TEST_P(CountdownTextTest, RoundsUpToWholeSeconds) {
    const CountdownCase c = GetParam();
    AdOverlayState state;
    state.showing = true;
    state.isRewarded = c.rewarded;
    state.secondsLeft = c.secondsLeft;
    EXPECT_EQ(AdOverlay::countdownText(state), c.text);
}

// Seconds round up, so 2.2 reads as 3 and 0.01 still reads as 1; only at exactly 0 does the text
// switch to its finished wording, which differs between the two kinds of advert.
INSTANTIATE_TEST_SUITE_P(Wording, CountdownTextTest,
                         ::testing::Values(CountdownCase{true, 3.0f, "Reward in 3 s"},
                                           CountdownCase{true, 2.2f, "Reward in 3 s"},
                                           CountdownCase{true, 0.01f, "Reward in 1 s"},
                                           CountdownCase{true, 0.0f, "Reward earned"},
                                           CountdownCase{false, 2.0f, "Close in 2 s"},
                                           CountdownCase{false, 1.5f, "Close in 2 s"},
                                           CountdownCase{false, 0.0f, "Tap X to close"}));

TEST_F(AdOverlayTest, LayoutKeepsTheCloseButtonOnScreenTopRight) {
    // The last size is wider than tall and very small, so a button of fixed size or fixed offset
    // could fall off the screen there.
    for (eng::Vec2 size : {eng::Vec2{540, 960}, eng::Vec2{1080, 1920}, eng::Vec2{200, 120}}) {
        const auto l = AdOverlay::layout(size);
        EXPECT_EQ(l.panel, (eng::Rect{0, 0, size.x, size.y}));
        EXPECT_GT(l.closeButton.width, 0.0f);
        EXPECT_GE(l.closeButton.x, size.x * 0.5f);
        // The y axis points up, so the top right quarter is where both coordinates are at least
        // half the size.
        EXPECT_GE(l.closeButton.y, size.y * 0.5f);
        EXPECT_LE(l.closeButton.max().x, size.x);
        EXPECT_LE(l.closeButton.max().y, size.y);
    }
}

TEST_F(AdOverlayTest, NothingShowingLetsPressesThrough) {
    EXPECT_FALSE(overlay.showing());
    // A false result means the press was not taken and may go on to the game.
    EXPECT_FALSE(overlay.handlePointer(closeCentre()));
    EXPECT_FALSE(overlay.handleEscape());
}

TEST_F(AdOverlayTest, RewardedClosesAtOnceOnTheXAsSkipped) {
    ads.show("rewardedVideo");
    ASSERT_TRUE(overlay.showing());
    EXPECT_TRUE(overlay.handlePointer({20.0f, 20.0f}));  // taken, but not on the X
    EXPECT_TRUE(overlay.showing());
    EXPECT_TRUE(overlay.handlePointer(closeCentre()));
    EXPECT_FALSE(overlay.showing());
}

TEST_F(AdOverlayTest, InterstitialXIsDeadUntilTheCountdownEnds) {
    ads.show("gotonextlevel");
    // One of the three seconds has passed, so the advert is not closable yet. The press and Escape
    // are still reported as taken, which keeps them from reaching the scene beneath.
    ads.update(1.0f);
    EXPECT_TRUE(overlay.handlePointer(closeCentre()));
    EXPECT_TRUE(overlay.handleEscape());
    EXPECT_TRUE(overlay.showing()) << "a full-screen advert may not close before its end";
    // Brings the total to 3.5 seconds, past the interstitial length of 3.
    ads.update(2.5f);
    ASSERT_TRUE(ads.overlayState().closable);
    EXPECT_TRUE(overlay.handlePointer(closeCentre()));
    EXPECT_FALSE(overlay.showing());
}

TEST_F(AdOverlayTest, EscapeClosesAClosableAdvert) {
    ads.show("rewardedVideo");
    EXPECT_TRUE(overlay.handleEscape());
    EXPECT_FALSE(overlay.showing());
}

// Fraction of sampled pixels in the rect whose colour is near c.
float coverage(eng::Renderer& r, const eng::Rect& rect, eng::Color c) {
    int hits = 0, total = 0;
    // Samples every second pixel and leaves out a one-pixel border, so blended edges do not count.
    // The 270 by 480 screen gives 134 columns by 239 rows, 32026 samples.
    for (int y = int(rect.y) + 1; y < int(rect.max().y) - 1; y += 2) {
        for (int x = int(rect.x) + 1; x < int(rect.max().x) - 1; x += 2) {
            const eng::Color p = r.pixel(x, y);
            ++total;
            if (std::abs(p.r - c.r) < 0.1f && std::abs(p.g - c.g) < 0.1f &&
                std::abs(p.b - c.b) < 0.1f)
                ++hits;
        }
    }
    // A rect too small to hold a sample gives 0 instead of dividing by zero.
    return total ? float(hits) / float(total) : 0.0f;
}

TEST_F(AdOverlayTest, DrawsADarkPanelWithAButtonOnlyWhileShowing) {
    eng::Window::Config config;
    config.offscreen = true;
    config.width = 270;
    config.height = 480;
    std::string error;
    auto window = eng::Window::create(config, error);
    // A machine that cannot create the offscreen window skips the test instead of failing it.
    if (!window) GTEST_SKIP() << "no offscreen renderer: " << error;
    eng::Renderer& r = window->renderer();
    const eng::Color sky = eng::Color::hex(0x5ED1FF);

    r.beginFrame(sky);
    overlay.draw(r);
    r.endFrame();
    EXPECT_GT(coverage(r, {0, 0, 270, 480}, sky), 0.99f) << "nothing drawn while no advert shows";

    ads.show("rewardedVideo");
    r.beginFrame(sky);
    overlay.draw(r);
    r.endFrame();
    // Laid out for the window, not for the 540 by 960 the fixture set. The press at the end uses
    // this button centre, which lies left of x = 270, where the larger layout has no button; it
    // closes the advert only because draw() took over the renderer's size.
    const auto l = AdOverlay::layout({270, 480});
    EXPECT_LT(coverage(r, {0, 0, 270, 480}, sky), 0.01f) << "the panel covers the scene";
    // Opaque: a white scene leaves the same panel colour as a sky-blue one.
    const eng::Color overSky = r.pixel(20, 20);
    r.beginFrame(eng::Color::white());
    overlay.draw(r);
    r.endFrame();
    const eng::Color overWhite = r.pixel(20, 20);
    EXPECT_NEAR(overWhite.r, overSky.r, 0.005f) << "the scene shows through the advert";
    EXPECT_NEAR(overWhite.g, overSky.g, 0.005f);
    EXPECT_NEAR(overWhite.b, overSky.b, 0.005f);
    // The live X is drawn in white inside its button.
    EXPECT_GT(coverage(r, l.closeButton, eng::Color::white()), 0.03f);
    // Text lands around the title line.
    const eng::Rect titleBand{0, l.title.y - l.titleSize * 0.5f, 270, l.titleSize};
    EXPECT_GT(coverage(r, titleBand, eng::Color::white()), 0.01f);
    // The press position maps through the drawn size.
    EXPECT_TRUE(overlay.handlePointer(l.closeButton.center()));
    EXPECT_FALSE(overlay.showing());
}

}  // namespace
