/*
 * Turns the ball's height above the finish into a 0..1 fraction and shows it on a slider and an
 * optional marker. The gap read at scene start is the divisor for every later reading; each frame
 * measures again and keeps the larger of the old and new fractions. If either object is missing at
 * scene start, measuring stays off and only a win moves the bar.
 */
#include "game/run/LevelProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(LevelProgressBar, [](auto& t) {
    t.field("bar", &LevelProgressBar::bar);
    t.field("player", &LevelProgressBar::player);
    t.field("finish", &LevelProgressBar::finish);
    t.field("marker", &LevelProgressBar::marker);
    t.field("ballSprite", &LevelProgressBar::ballSprite);
});

float LevelProgressBar::progressBetween(float startGap, float gap) {
    // Written as a negated test so that a NaN start gap also returns here. With a start gap of 20,
    // a gap of 15 gives 0.25, 25 clamps to 0 and -1 clamps to 1.
    if (!(startGap > 1e-4f)) return 1.0f;
    // std::clamp would let a NaN through; 0 leaves the running maximum in onFrame as it was.
    if (!std::isfinite(gap)) return 0.0f;
    return std::clamp(1.0f - gap / startGap, 0.0f, 1.0f);
}

bool LevelProgressBar::readGap(float& gap) const {
    const eng::SceneObject* ball = player.get();
    const eng::SceneObject* end = finish.get();
    if (!ball || !end) return false;
    gap = ball->transform().position().y - end->transform().position().y;
    return true;
}

void LevelProgressBar::onSceneStart() {
    measuring_ = readGap(startGap_);
    if (!measuring_) {
        eng::logWarning("LevelProgressBar: " + sceneObject().path() +
                        " needs the ball and the finish platform; the bar stays empty");
    }
    progress_ = 0.0f;
    show();
}

void LevelProgressBar::onFrame() {
    if (!markerDressed_) {
        // Every scene-start callback has run by the first frame, the ball's skin included.
        markerDressed_ = true;
        eng::Image* picture = marker ? marker->getComponent<eng::Image>() : nullptr;
        if (picture && ballSprite && !ballSprite->sprite.path.empty())
            picture->sprite = ballSprite->sprite;
    }
    float gap = 0.0f;
    if (measuring_ && readGap(gap)) {
        progress_ = std::max(progress_, progressBetween(startGap_, gap));
    }
    // The ball can land with its position still above the platform's, so the measured gap need not
    // reach zero.
    if (GameControl::instance && GameControl::instance->gameWin) progress_ = 1.0f;
    show();
}

void LevelProgressBar::show() {
    if (bar) bar->setNormalizedValue(progress_);
    if (eng::RectTransform* m = marker.get()) {
        // Along the bar's direction, the marker's anchor follows the fill's far end.
        const float n = bar ? bar->normalizedValue() : progress_;
        const eng::SliderDirection dir = bar ? bar->direction : eng::SliderDirection::LeftToRight;
        // Both anchors get the same value, which pins the marker to one point on that axis; the
        // other axis is untouched. A fill of 0.25 puts it at 0.75 in the two reversed directions.
        switch (dir) {
            case eng::SliderDirection::LeftToRight:
                m->anchorMin.x = m->anchorMax.x = n;
                break;
            case eng::SliderDirection::RightToLeft:
                m->anchorMin.x = m->anchorMax.x = 1.0f - n;
                break;
            case eng::SliderDirection::BottomToTop:
                m->anchorMin.y = m->anchorMax.y = n;
                break;
            case eng::SliderDirection::TopToBottom:
                m->anchorMin.y = m->anchorMax.y = 1.0f - n;
                break;
        }
    }
}
