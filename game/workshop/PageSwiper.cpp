/*
 * Slides the row of skin pages by drag or arrow button. panelLocation is where the holder rests,
 * in screen pixels; its live position can differ during a drag or a glide. Drags place the holder
 * relative to panelLocation, and turn() shifts panelLocation by one screen width, starts the glide
 * and refreshes the buttons. The page limit is the skin count of the workshop controller, which
 * also calls restOnCurrentPage() after spacing the pages anew.
 */
#include "game/workshop/PageSwiper.h"

#include <cmath>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/SavedProgress.h"
#include "game/workshop/BuyUsingCoinButton.h"
#include "game/workshop/GeneralNumber.h"
#include "game/workshop/WorkshopController.h"

ENG_REGISTER_COMPONENT(PageSwiper, [](auto& t) {
    t.field("percentThreshold", &PageSwiper::percentThreshold);
    t.field("easing", &PageSwiper::easing);
    t.field("currentPage", &PageSwiper::currentPage);
    t.field("SelectBallButton", &PageSwiper::SelectBallButton);
    t.field("BuyUsingCoinButtonObject", &PageSwiper::BuyUsingCoinButtonObject);
    t.field("BuyUsingCoinText", &PageSwiper::BuyUsingCoinText);
    t.field("previousButton", &PageSwiper::previousButton);
    t.field("nextButton", &PageSwiper::nextButton);
    t.method("setBuyAndSelectButton", &PageSwiper::setBuyAndSelectButton);
    t.method("nextPage", &PageSwiper::nextPage);
    t.method("previousPage", &PageSwiper::previousPage);
});

namespace {

void show(const eng::ObjectHandle& object, bool shown) {
    if (auto* o = object.get()) o->setActive(shown);
}

}  // namespace

void PageSwiper::onSceneStart() {
    panelLocation = holderPosition();
    if (auto* rect = getComponent<eng::RectTransform>()) {
        firstPageX_ = rect->anchoredPosition.x - static_cast<float>(currentPage - 1) * screenWidth() /
                                                     eng::RectTransform::scaleOf(sceneObject());
    }
    showArrows();
}

void PageSwiper::showArrows() {
    show(previousButton, currentPage > 1);
    show(nextButton, currentPage < skinCount());
}

void PageSwiper::restOnCurrentPage() {
    stopAllRoutines();  // a glide under way aims at the old screen's position
    if (auto* rect = getComponent<eng::RectTransform>()) {
        const float scale = eng::RectTransform::scaleOf(sceneObject());
        // Anchored units are pixels divided by the canvas scale: on page 3, with a width of 1080
        // and a scale of 1.5, the holder sits 2 * 1080 / 1.5 = 1440 units left of its page 1
        // place.
        rect->anchoredPosition.x =
            firstPageX_ - static_cast<float>(currentPage - 1) * screenWidth() / scale;
    }
    // Read back in pixels after the move, because drags and turns both start from this value.
    panelLocation = holderPosition();
}

void PageSwiper::turn(int direction) {
    const float width = screenWidth();
    // The target builds on the resting place, not on the live position, so a press in mid-glide
    // still aims at a whole page.
    eng::Vec3 target = panelLocation;
    if (direction > 0 && currentPage < skinCount()) {
        target.x -= width;
        currentPage += 1;
    } else if (direction < 0 && currentPage >= 2) {
        target.x += width;
        currentPage -= 1;
    }
    startRoutine(SmoothMove(holderPosition(), target, easing));
    setBuyAndSelectButton(currentPage - 1);
    panelLocation = target;
    showArrows();
}

void PageSwiper::nextPage() { turn(1); }

void PageSwiper::previousPage() { turn(-1); }

eng::Vec3 PageSwiper::holderPosition() const {
    if (auto* rect = getComponent<eng::RectTransform>()) return eng::Vec3(rect->screenPosition());
    return transform().position();
}

void PageSwiper::setHolderPosition(eng::Vec3 position) {
    if (auto* rect = getComponent<eng::RectTransform>()) {
        rect->setScreenPosition(position.xy());
    } else {
        transform().setPosition(position);
    }
}

float PageSwiper::screenWidth() const {
    const auto* screen = world().service<eng::Screen>();
    return static_cast<float>(screen ? screen->width : eng::Screen{}.width);
}

int PageSwiper::skinCount() const {
    auto* workshop = WorkshopController::instance.get();
    // Without a controller the count is 0, which hides the next arrow and allows no turn forward.
    return workshop ? static_cast<int>(workshop->ballSkins.size()) : 0;
}

void PageSwiper::onDrag(const eng::PointerEvent& e) {
    // Measured from the press, not from the last event: press at 600, finger at 450, and the
    // holder sits 150 pixels left of its resting place.
    const float d = e.pressPosition.x - e.position.x;
    setHolderPosition({panelLocation.x - d, panelLocation.y, panelLocation.z});
}

void PageSwiper::onDragEnd(const eng::PointerEvent& e) {
    const float width = screenWidth();
    const float p = (e.pressPosition.x - e.position.x) / width;
    // With a threshold of 0.2 and a width of 1000, a drag of 150 pixels (0.15) glides back and one
    // of 250 (0.25) turns the page. Dragging left makes p positive, which means the next page. The
    // negated test also sends a NaN to the glide back.
    if (!(percentThreshold <= std::fabs(p))) {
        startRoutine(SmoothMove(holderPosition(), panelLocation, easing));
        return;
    }
    // Past either end (or p exactly 0) the holder glides back and the buttons are set again.
    turn(p > 0.0f ? 1 : p < 0.0f ? -1 : 0);
}

eng::Routine PageSwiper::SmoothMove(eng::Vec3 startpos, eng::Vec3 endpos, float seconds) {
    // A glide of no length lands at once (a zero duration would never advance t).
    if (!(seconds > 0.0f)) {
        setHolderPosition(endpos);
        co_return;
    }
    float t = 0.0f;
    while (t <= 1.0f) {
        t += world().time().delta / seconds;
        const float u = eng::clamp01(t);
        // Smoothstep eases both ends: a quarter of the time covers 0.156 of the way, half of it
        // 0.5. The loop ends only after a step with t above 1, which the clamp turns into a
        // landing on endpos.
        const float e = 3.0f * u * u - 2.0f * u * u * u;
        setHolderPosition(startpos + (endpos - startpos) * e);
        co_await eng::nextFrame();
    }
}

// Ownership decides first, then price. An owned skin offers select unless it is the selected one,
// an unowned skin priced 0 can be selected without buying, and any other price brings up the buy
// button.
void PageSwiper::setBuyAndSelectButton(int ballSkinNumber) {
    auto* workshop = WorkshopController::instance.get();
    if (!workshop || ballSkinNumber < 0 ||
        ballSkinNumber >= static_cast<int>(workshop->ballSkins.size())) {
        eng::logWarning("PageSwiper: no skin at index " + std::to_string(ballSkinNumber));
        return;
    }
    const BallSkin& skin = workshop->ballSkins[static_cast<size_t>(ballSkinNumber)];
    SavedProgress progress(world());
    const int owned = progress.read(skin.BallName, 0);
    const int selected = progress.read(SavedProgress::kSelectedBall,
                                       SavedProgress::kDefaultSelectedBall);
    if (owned == 1) {
        show(SelectBallButton, ballSkinNumber != selected);
        show(BuyUsingCoinButtonObject, false);
        return;
    }
    if (owned != 0) return;  // a value the game never writes: leave the page as it is

    show(SelectBallButton, false);
    if (skin.CoinPrice == 0.0f) {
        show(BuyUsingCoinButtonObject, false);
        show(SelectBallButton, true);
        return;
    }
    show(BuyUsingCoinButtonObject, true);
    if (BuyUsingCoinText) BuyUsingCoinText->text = formatGeneralNumber(skin.CoinPrice);
    auto* button = BuyUsingCoinButtonObject.get();
    if (!button) return;
    if (auto* rect = button->getComponent<eng::RectTransform>()) {
        rect->anchoredPosition.x = 0.0f;
    }
    if (auto* buy = button->getComponent<BuyUsingCoinButton>()) {
        // Points the button at the skin now shown; a name that matches none of the three leaves
        // the earlier item type.
        for (ItemType type : {ItemType::Angry_Ball, ItemType::Nerd_Ball, ItemType::Punk_Ball}) {
            if (skin.BallName == BuyUsingCoinButton::skinName(type)) buy->itemType = type;
        }
    }
}
