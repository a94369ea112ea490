#pragma once
// Turns the skin catalogue's pages by dragging. It sits on the page holder (the parent of every
// page) and moves it in screen pixels: while the finger drags, the row follows it; on release a
// drag of at least percentThreshold of the screen width glides on to the next or previous page,
// a shorter one glides back. After each turn it sets the catalogue's select and buy buttons for
// the skin now shown. The arrow buttons turn the pages too (nextPage, previousPage), each
// hidden at its end of the catalogue.
#include "engine/core.h"
#include "engine/ui.h"

namespace eng {
class Text;
}

class PageSwiper : public eng::Component, public eng::PointerHandler {
public:
    // Shortest drag that turns a page, as a fraction of the screen width.
    float percentThreshold = 0.2f;
    // Duration of a glide in seconds.
    float easing = 0.5f;
    // The page shown, 1 to the number of skins; page n shows skin index n - 1.
    int currentPage = 1;
    eng::ObjectHandle SelectBallButton;
    eng::ObjectHandle BuyUsingCoinButtonObject;
    eng::Ref<eng::Text> BuyUsingCoinText;
    // The arrows that turn the pages; each shows only while there is a page its way.
    eng::ObjectHandle previousButton;
    eng::ObjectHandle nextButton;

    void onSceneStart() override;
    void onDrag(const eng::PointerEvent& e) override;
    void onDragEnd(const eng::PointerEvent& e) override;
    // Pages take no clicks: their buttons do.
    bool handlesClicks() const override { return false; }

    // Shows the select button or the buy-with-coins button (with its price) for a skin.
    void setBuyAndSelectButton(int ballSkinNumber);
    // Glide one page on or back, as a swipe would; nothing past either end.
    void nextPage();
    void previousPage();
    // Puts the holder at rest on the current page for the screen as it is now: after a resize,
    // once the pages have been placed again one screen width apart.
    void restOnCurrentPage();

    // The resting position of the holder (screen pixels), for tools and tests.
    eng::Vec3 restingPosition() const { return panelLocation; }
    // The holder's position in screen pixels (its pivot), or its transform off a canvas.
    eng::Vec3 holderPosition() const;

private:
    eng::Routine SmoothMove(eng::Vec3 startpos, eng::Vec3 endpos, float seconds);
    void setHolderPosition(eng::Vec3 position);
    float screenWidth() const;
    int skinCount() const;
    // Turns by +1 or -1 pages (when there is one that way) with a glide from where the holder is.
    void turn(int direction);
    void showArrows();

    eng::Vec3 panelLocation;
    float firstPageX_ = 0.0f;  // the holder's anchored x on page 1
};
