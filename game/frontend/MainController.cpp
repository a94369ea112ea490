/*
 * Polls the touch count every frame and requests the scene while a finger is down.
 */
#include "game/frontend/MainController.h"

#include "engine/core.h"
#include "engine/input.h"
#include "engine/reflect.h"
#include "engine/scene.h"

ENG_REGISTER_COMPONENT(MainController, [](auto&) {});

void MainController::onFrame() {
    if (leaving_) return;
    auto* input = world().service<eng::Input>();
    if (!input || input->touchCount() < 1) return;
    auto* scenes = world().service<eng::SceneManager>();
    if (!scenes) return;
    // Keeps the request's result: after a false one, the next frame with a touch tries again.
    leaving_ = scenes->loadScene("Level 1");
}
