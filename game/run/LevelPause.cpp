#include "game/run/LevelPause.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "game/run/GameControl.h"
#include "game/services/AudioManager.h"
#include "shared/Facts.h"

ENG_REGISTER_COMPONENT(LevelPause, [](auto& t) {
    t.field("pausePanel", &LevelPause::pausePanel);
    t.field("pauseButton", &LevelPause::pauseButton);
    t.method("pauseGame", &LevelPause::pauseGame);
    t.method("resumeGame", &LevelPause::resumeGame);
    t.method("restartLevel", &LevelPause::restartLevel);
    t.method("backToMenu", &LevelPause::backToMenu);
});

namespace {

void show(const eng::ObjectHandle& h, bool shown) {
    if (eng::SceneObject* o = h.get()) o->setActive(shown);
}

}  // namespace

void LevelPause::onSceneStart() {
    if (const eng::Screen* screen = world().service<eng::Screen>()) seenFocusLosses_ = screen->focusLosses;
    show(pausePanel, false);
}

bool LevelPause::canPause() const {
    const GameControl* run = GameControl::instance.get();
    return run && !run->gameOver && !run->gameWin && !run->leavingScene() && !leaving_;
}

void LevelPause::onFrame() {
    if (const eng::Screen* screen = world().service<eng::Screen>(); screen && screen->focusLosses != seenFocusLosses_) {
        seenFocusLosses_ = screen->focusLosses;
        pauseGame();
    }
    // The button is there only while it can do something.
    if (eng::SceneObject* b = pauseButton.get()) {
        const bool wanted = !paused_ && canPause();
        if (b->activeSelf() != wanted) b->setActive(wanted);
    }
}

void LevelPause::setTimeStopped(bool stopped) { world().time().timeScale = stopped ? 0.0f : 1.0f; }

void LevelPause::pauseGame() {
    if (paused_ || !canPause()) return;
    paused_ = true;
    setTimeStopped(true);
    show(pausePanel, true);
    show(pauseButton, false);
    if (AudioManager::instance) AudioManager::instance->Play(facts::sound::kButtonClick);
}

void LevelPause::resumeGame() {
    if (!paused_ || leaving_) return;
    paused_ = false;
    setTimeStopped(false);
    show(pausePanel, false);
    if (AudioManager::instance) AudioManager::instance->Play(facts::sound::kButtonClick);
}

void LevelPause::restartLevel() {
    GameControl* run = GameControl::instance.get();
    if (!run || leaving_) return;
    leaving_ = true;
    // The reload replaces the scene at the end of this frame; its time runs again from the load.
    run->loadActiveScene();
}

void LevelPause::backToMenu() {
    GameControl* run = GameControl::instance.get();
    if (!run || leaving_) return;
    leaving_ = true;
    // The world stays stopped behind the loading screen: nothing can kill the ball or bank a
    // score on the way out; the fade to black runs on real time.
    show(pausePanel, false);
    run->returnToMainMenu();
}
