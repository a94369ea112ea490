/*
 * Pairs a trigger that shows a prompt and pauses the run with a per-frame input check that undoes
 * both. The two halves share no flag, so the input check works whether or not the trigger has
 * fired.
 */
#include "game/pickups/TutorialActivator.h"

#include "engine/core.h"
#include "engine/input.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(TutorialActivator, [](auto& t) {
    t.field("tutorialText", &TutorialActivator::tutorialText);
    t.field("touchPosition", &TutorialActivator::touchPosition);
});

void TutorialActivator::showPrompt(bool shown) {
    if (tutorialText) tutorialText->sceneObject().setActive(shown);
}

void TutorialActivator::onTriggerEnter(eng::Collider&) {
    showPrompt(true);
    if (GameControl::instance) GameControl::instance->setGamePause(true);
}

void TutorialActivator::onFrame() {
    eng::Input* input = world().service<eng::Input>();
    if (!input) return;
    // A keyboard or pad player's first steer counts as the first touch.
    if (input->touchCount() < 1 && !input->pointerHeld() && input->steer() == 0) return;
    showPrompt(false);
    if (GameControl::instance) GameControl::instance->setGamePause(false);
    // Must follow the first input: left active, onFrame would clear the pause again on later
    // touches, even a pause set elsewhere.
    sceneObject().setActive(false);
}
