/*
 * Draws the advert panel and decides what presses and the Escape key do while it shows. The
 * advert's state stays in the service and is read afresh on each call; the overlay itself keeps
 * only the screen size. Drawing and hit testing both go through the same layout function, so the
 * cross is pressed where it is drawn. Closing is always requested from the service.
 */
#include "engine/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/LocalAdService.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextStyle.h"

namespace eng {
namespace {

// Opaque: nothing of the game may show through an advert.
constexpr Color kPanel{0.04f, 0.05f, 0.10f, 1.0f};
constexpr Color kText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kSubtle{0.70f, 0.74f, 0.85f, 1.0f};
constexpr Color kCloseLive{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kCloseDead{0.35f, 0.37f, 0.45f, 1.0f};

void drawCentered(Renderer& renderer, const std::string& text, Vec2 at, float size, Color color,
                  bool bold) {
    TextStyle style;
    style.size = size;
    style.color = color;
    style.bold = bold;
    style.align = TextAlign::Center;
    style.valign = TextVAlign::Middle;
    // The rectangle has no size, so the centre and middle alignment place the text around the
    // point itself.
    renderer.drawText(text, Rect{at.x, at.y, 0.0f, 0.0f}, style);
}

}  // namespace

// Sizes follow the shorter side. On 540 x 960 the button is 64.8 wide with a margin of 21.6, so
// its corner is at (453.6, 873.6), top right as y points up.
AdOverlay::Layout AdOverlay::layout(Vec2 screenSize) {
    Layout l;
    const float w = screenSize.x;
    const float h = screenSize.y;
    const float unit = std::min(w, h);
    l.panel = Rect{0.0f, 0.0f, w, h};
    // The minimum of 24 applies once the shorter side is below 200.
    const float button = std::max(24.0f, unit * 0.12f);
    const float margin = unit * 0.04f;
    l.closeButton = Rect{w - margin - button, h - margin - button, button, button};
    l.titleSize = std::max(14.0f, unit * 0.09f);
    l.textSize = std::max(10.0f, unit * 0.05f);
    l.title = Vec2{w * 0.5f, h * 0.58f};
    l.placement = Vec2{w * 0.5f, h * 0.58f - l.titleSize * 1.4f};
    l.countdown = Vec2{w * 0.5f, h * 0.40f};
    return l;
}

std::string AdOverlay::countdownText(const AdOverlayState& state) {
    if (state.secondsLeft > 0.0f) {
        // Rounding up turns 2.1 into 3 and 0.2 into 1, so "0 s" is never shown.
        const int seconds = static_cast<int>(std::ceil(state.secondsLeft));
        return std::string(state.isRewarded ? "Reward in " : "Close in ") +
               std::to_string(seconds) + " s";
    }
    return state.isRewarded ? "Reward earned" : "Tap X to close";
}

bool AdOverlay::showing() const { return service_.overlayState().showing; }

void AdOverlay::draw(Renderer& renderer) {
    // Stored before the early return, so the size is current even when no advert is showing.
    screenSize_ = renderer.size();
    const AdOverlayState& state = service_.overlayState();
    if (!state.showing) return;
    const Layout l = layout(screenSize_);
    renderer.fillRect(l.panel, kPanel);
    drawCentered(renderer, "Advertisement", l.title, l.titleSize, kText, true);
    drawCentered(renderer, state.placementId, l.placement, l.textSize, kSubtle, false);
    drawCentered(renderer, countdownText(state), l.countdown, l.textSize, kText, false);

    const Color cross = state.closable ? kCloseLive : kCloseDead;
    const Rect& b = l.closeButton;
    renderer.drawRectOutline(b, cross, std::max(1.0f, b.width * 0.05f));
    // The cross keeps 28% clear on every side and spans the middle 44% of the button.
    const float inset = b.width * 0.28f;
    const float thickness = std::max(2.0f, b.width * 0.08f);
    renderer.drawLine({b.x + inset, b.y + inset}, {b.x + b.width - inset, b.y + b.height - inset},
                      cross, thickness);
    renderer.drawLine({b.x + inset, b.y + b.height - inset}, {b.x + b.width - inset, b.y + inset},
                      cross, thickness);
}

bool AdOverlay::handlePointer(Vec2 screenPos) {
    const AdOverlayState& state = service_.overlayState();
    if (!state.showing) return false;
    // Tests against the size last drawn or set. A press that misses, or comes before closing is
    // allowed, is still reported as taken.
    if (state.closable && layout(screenSize_).closeButton.contains(screenPos)) service_.close();
    return true;
}

bool AdOverlay::handleEscape() {
    if (!service_.overlayState().showing) return false;
    service_.close();  // refused while a full-screen advert still counts down
    return true;
}

}  // namespace eng
