#include "game/frontend/LevelBackKey.h"

#include "engine/core.h"
#include "engine/input.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(LevelBackKey, [](auto&) {});

void LevelBackKey::onFrame() {
    if (leaving_) return;
    auto* input = world().service<eng::Input>();
    if (!input || !input->keyPressed(eng::Key::Escape)) return;
    GameControl* run = GameControl::instance.get();
    if (!run) return;
    leaving_ = true;
    run->returnToMainMenu();
}
