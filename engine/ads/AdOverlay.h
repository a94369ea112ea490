#pragma once
// Draws the local stand-in service's advert while it covers the screen: a dark full-screen
// panel with "Advertisement", the placement, the countdown and a close button (X) that is live
// once the advert may be closed (a rewarded one at any time, as skipped before its end).
//
// The app draws it after the scene and routes pointer presses and the Escape key to it first;
// while an advert shows, the overlay takes every press, so nothing reaches the game beneath.
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace eng {

class LocalAdService;
class Renderer;
struct AdOverlayState;

class AdOverlay {
public:
    explicit AdOverlay(LocalAdService& service) : service_(service) {}

    // Where things go on a screen of the given pixel size (origin bottom-left, y up).
    struct Layout {
        Rect panel;
        Rect closeButton;
        Vec2 title;      // centre of the "Advertisement" line
        Vec2 placement;  // centre of the placement line
        Vec2 countdown;  // centre of the countdown line
        float titleSize = 0.0f;
        float textSize = 0.0f;
    };
    static Layout layout(Vec2 screenSize);

    // "Reward in 3 s", "Close in 2 s" (whole seconds, rounded up), then "Reward earned" or
    // "Tap X to close" once the countdown has run out.
    static std::string countdownText(const AdOverlayState& state);

    // Draws nothing unless an advert is showing. Remembers the screen size for handlePointer.
    void draw(Renderer& renderer);

    // A press at a screen position. True if the overlay took it (an advert is showing); a press
    // on a live close button closes the advert.
    bool handlePointer(Vec2 screenPos);
    // The Escape key: closes the advert if it may be closed now. True if an advert is showing.
    bool handleEscape();

    void setScreenSize(Vec2 size) { screenSize_ = size; }
    bool showing() const;

private:
    LocalAdService& service_;
    Vec2 screenSize_{540.0f, 960.0f};
};

}  // namespace eng
