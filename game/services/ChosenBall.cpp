/*
 * Keeps one selected skin alive across scene loads and lets the workshop overwrite it field by
 * field.
 */
#include "game/services/ChosenBall.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"

eng::Instance<ChosenBall> ChosenBall::instance;

ENG_REGISTER_COMPONENT(ChosenBall, [](auto& t) { t.field("ballSkin", &ChosenBall::ballSkin); });

void ChosenBall::onCreate() {
    if (!instance.claim(this)) return;
    // Reached only by the holder that won the claim, so a duplicate is never kept.
    world().keepAcrossScenes(sceneObject());
}

void ChosenBall::copySelection(const BallSkin& skin) {
    ballSkin.BallName = skin.BallName;
    ballSkin.BallImage = skin.BallImage;
    ballSkin.BallSpecialCapabilities = skin.BallSpecialCapabilities;
    ballSkin.BallDescription = skin.BallDescription;
}
