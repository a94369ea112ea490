#include "game/run/DropStreak.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/run/GameControl.h"
#include "game/services/AudioManager.h"

ENG_REGISTER_COMPONENT(DropStreak, [](auto& t) {
    t.field("label", &DropStreak::label);
    t.field("burst", &DropStreak::burst);
    t.field("sound", &DropStreak::sound);
    t.field("showFrom", &DropStreak::showFrom);
    t.field("burstFrom", &DropStreak::burstFrom);
    t.field("pitchStep", &DropStreak::pitchStep);
    t.field("maxPitch", &DropStreak::maxPitch);
    t.field("labelSeconds", &DropStreak::labelSeconds);
    t.field("labelOffsetX", &DropStreak::labelOffsetX);
    t.field("labelOffsetY", &DropStreak::labelOffsetY);
});

namespace {
// A contact whose normal points up at least this much is the ball landing on something.
constexpr float kLandingNormalY = 0.5f;
// Each drop of the streak grows the label by this share of its size, up to kMaxGrowth.
constexpr float kGrowthPerDrop = 0.12f;
constexpr float kMaxGrowth = 1.0f;
// The label fades out over its last this many seconds.
constexpr float kFadeSeconds = 0.35f;
}  // namespace

float DropStreak::pitchFor(int n) const {
    return std::min(maxPitch, 1.0f + pitchStep * static_cast<float>(std::max(0, n - 1)));
}

void DropStreak::onSceneStart() {
    streak_ = 0;
    longest_ = 0;
    labelLeft_ = 0.0f;
    if (label) {
        labelFontSize_ = label->fontSize;
        label->sceneObject().setActive(false);
    }
}

void DropStreak::dropped() {
    GameControl* gc = GameControl::instance.get();
    // Only a drop that scores counts, as the platform itself decides.
    if (!gc || gc->gameOver || gc->gamePause || gc->gameWin) return;
    ++streak_;
    longest_ = std::max(longest_, streak_);
    if (AudioManager::instance) AudioManager::instance->PlayAtPitch(sound, pitchFor(streak_));
    const eng::Vec3 p = transform().position();
    if (streak_ >= burstFrom && burst) eng::instantiate(world(), burst, eng::Vec3{p.x, p.y, 0.0f});
    if (streak_ >= showFrom && label) {
        label->text = "x" + std::to_string(streak_);
        const float growth = std::min(kMaxGrowth, kGrowthPerDrop * static_cast<float>(streak_ - showFrom));
        label->fontSize = static_cast<int>(std::lround(static_cast<float>(labelFontSize_) * (1.0f + growth)));
        eng::Color c = label->color;
        c.a = 1.0f;
        label->color = c;
        label->sceneObject().setActive(true);
        labelLeft_ = labelSeconds;
        placeLabel();
    }
}

void DropStreak::onCollisionStart(const eng::Collision& collision) {
    if (collision.normal.y >= kLandingNormalY) streak_ = 0;
}

void DropStreak::onFrame() {
    GameControl* gc = GameControl::instance.get();
    if (gc && gc->gameOver) {
        streak_ = 0;
        labelLeft_ = 0.0f;
    }
    if (!label) return;
    if (labelLeft_ <= 0.0f) {
        if (label->sceneObject().activeSelf()) label->sceneObject().setActive(false);
        return;
    }
    labelLeft_ -= world().time().delta;
    eng::Color c = label->color;
    c.a = std::clamp(labelLeft_ / kFadeSeconds, 0.0f, 1.0f);
    label->color = c;
    placeLabel();
}

void DropStreak::onDisable() {
    // The ball is hidden (it died): the streak ends with it.
    streak_ = 0;
    labelLeft_ = 0.0f;
    if (label) label->sceneObject().setActive(false);
}

void DropStreak::placeLabel() {
    eng::Camera* camera = eng::Camera::main(world());
    auto* rect = label ? label->sceneObject().getComponent<eng::RectTransform>() : nullptr;
    if (!camera || !rect) return;
    const eng::Vec3 p = transform().position();
    // Beside the ball, on the side with more room.
    const float side = p.x > 0.0f ? -1.0f : 1.0f;
    const eng::Vec3 at{p.x + side * labelOffsetX, p.y + labelOffsetY, 0.0f};
    rect->setScreenPosition(camera->worldToScreen(at).xy());
}
