#include "game/frontend/LevelBackKey.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldCodec.h"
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
