/*
 * Handles Escape in order: resume a paused run, else pause one that can be paused, else leave for
 * the menu. Without a run controller, or while it is leaving the scene, the press does nothing.
 */
#include "game/frontend/LevelBackKey.h"

#include "engine/core.h"
#include "engine/input.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"
#include "game/run/LevelPause.h"

ENG_REGISTER_COMPONENT(LevelBackKey, [](auto& t) { t.field("pause", &LevelBackKey::pause); });

void LevelBackKey::onFrame() {
    if (leaving_) return;
    auto* input = world().service<eng::Input>();
    if (!input || !input->keyPressed(eng::Key::Escape)) return;
    GameControl* run = GameControl::instance.get();
    if (!run || run->leavingScene()) return;
    if (LevelPause* p = pause.get()) {
        if (p->paused()) {
            p->resumeGame();
            return;
        }
        if (p->canPause()) {
            p->pauseGame();
            return;
        }
    }
    // Set before the call and not cleared here, so this component asks to leave only once.
    leaving_ = true;
    run->returnToMainMenu();
}
