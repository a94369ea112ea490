/*
 * Runs the menu as a set of objects switched on and off: button handlers show one screen or panel,
 * and goBack() reads those same switches to decide what to close, so no separate record of the
 * open screen is kept. Starting a level goes from play_btn_click() through goToLevel() to the
 * LoadAsynchronously() routine, which shares three flags of this controller with the loading code
 * and the fader. Saved progress is read afresh at each use through a short-lived SavedProgress.
 */
#include "game/frontend/MainScreenController.h"

#include <algorithm>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/AudioSettings.h"
#include "game/frontend/DevFlags.h"
#include "game/frontend/QuitRequest.h"
#include "game/frontend/SceneFader.h"
#include "game/frontend/SceneLoading.h"
#include "game/services/AudioManager.h"
#include "game/services/SavedProgress.h"
#include "game/workshop/WorkshopController.h"

eng::Instance<MainScreenController> MainScreenController::instance;

ENG_REGISTER_COMPONENT(MainScreenController, [](auto& t) {
    t.field("mainMenu", &MainScreenController::mainMenu);
    t.field("workshop", &MainScreenController::workshop);
    t.field("level", &MainScreenController::level);
    t.field("background", &MainScreenController::background);
    t.field("workshopBackground", &MainScreenController::workshopBackground);
    t.field("loadingScreen", &MainScreenController::loadingScreen);
    t.field("progressBar", &MainScreenController::progressBar);
    t.field("percentLoaded", &MainScreenController::percentLoaded);
    t.field("playerBallName", &MainScreenController::playerBallName);
    t.field("player", &MainScreenController::player);
    t.field("sceneFader", &MainScreenController::sceneFader);
    t.field("finishFade", &MainScreenController::finishFade);
    t.field("resetConfirmPanel", &MainScreenController::resetConfirmPanel);
    t.field("quitConfirmPanel", &MainScreenController::quitConfirmPanel);
    t.field("settingsPanel", &MainScreenController::settingsPanel);
    t.field("cheatButton", &MainScreenController::cheatButton);
    t.method("play_btn_click", &MainScreenController::play_btn_click);
    t.method("goToLevel", &MainScreenController::goToLevel);
    t.method("workshop_btn_click", &MainScreenController::workshop_btn_click);
    t.method("level_btn_click", &MainScreenController::level_btn_click);
    t.method("resetDatabase", &MainScreenController::resetDatabase);
    t.method("cheat", &MainScreenController::cheat);
    t.method("reset_btn_click", &MainScreenController::reset_btn_click);
    t.method("resetConfirmYes", &MainScreenController::resetConfirmYes);
    t.method("resetConfirmNo", &MainScreenController::resetConfirmNo);
    t.method("settings_btn_click", &MainScreenController::settings_btn_click);
    t.method("closeSettings", &MainScreenController::closeSettings);
    t.method("quitConfirmYes", &MainScreenController::quitConfirmYes);
    t.method("quitConfirmNo", &MainScreenController::quitConfirmNo);
    t.method("goBack", &MainScreenController::goBack);
});

namespace {

// An unset handle is skipped, so a scene may leave any of these objects unassigned.
void show(const eng::ObjectHandle& object, bool shown) {
    if (auto* o = object.get()) o->setActive(shown);
}

// An unset or vanished object counts as not shown, which lets goBack() fall through to its next
// case.
bool shown(const eng::ObjectHandle& object) {
    const auto* o = object.get();
    return o && o->activeSelf();
}

}  // namespace

void MainScreenController::onCreate() { instance.claim(this); }

void MainScreenController::onSceneStart() {
    if (AudioManager* audio = AudioManager::instance.get()) {
        // Stops whatever still plays before the menu's own music starts, so the two do not
        // overlap.
        audio->StopAllSong();
        audio->Play(AudioManager::musicForScene(world().sceneIndex()));
    }
    // Outside the block above, so the saved switches are applied even when there is no audio
    // manager.
    AudioSettings(world()).apply();
    if (!devMode()) show(cheatButton, false);
}

void MainScreenController::onFrame() {
    auto* input = world().service<eng::Input>();
    if (input && input->keyPressed(eng::Key::Escape)) goBack();
}

bool MainScreenController::devMode() const {
    // A world without the DevFlags service counts as not being in developer mode.
    const auto* flags = world().service<DevFlags>();
    return flags && flags->dev;
}

// -------------------------------------------------------------------------------------------
// Button handlers

void MainScreenController::play_btn_click() {
    int level = SavedProgress(world()).reachedLevel();
    // Winning the last level stores the level after it; until more levels ship, Play replays the
    // last one instead of asking for a scene that does not exist.
    if (auto* scenes = world().service<eng::SceneManager>(); scenes && scenes->sceneCount() > 1) {
        // Level numbers serve directly as scene indexes and index 0 is no level, so the last level
        // is sceneCount() - 1: with 41 scenes, a saved 41 becomes 40. The sceneCount() > 1 test
        // keeps the clamp from turning a level into 0.
        level = std::min(level, scenes->sceneCount() - 1);
    }
    goToLevel(level);
}

void MainScreenController::goToLevel(int scene_index) {
    eng::logInfo("Success");
    // The loading routine starts the fade only while this is false; a true left from an earlier
    // attempt would skip the fade that lets the new scene in.
    fadeOutInProgress = false;
    startRoutine(LoadAsynchronously(scene_index));
}

void MainScreenController::workshop_btn_click() {
    show(workshop, true);
    show(mainMenu, false);
    if (background) background->sprite = workshopBackground;
    WorkshopController* shop = WorkshopController::instance.get();
    // The screens are already switched by now, so without a shop the workshop still opens and only
    // the ball preview keeps its old content.
    if (!shop) return;
    const int selected = SavedProgress(world()).selectedBall();
    const BallSkin* skin = shop->skinAt(selected);
    if (!skin) {
        eng::logWarning("MainScreenController: saved selectedBall " + std::to_string(selected) +
                        " names no skin; showing skin 0");
        // Only the preview falls back; the saved selection is left alone. If skin 0 is missing
        // too, the name and picture stay as they were.
        skin = shop->skinAt(0);
    }
    if (!skin) return;
    if (playerBallName) playerBallName->text = skin->BallName;
    if (player) player->sprite = skin->BallImage;
}

void MainScreenController::level_btn_click() {
    show(mainMenu, false);
    show(level, true);
    if (background) background->sprite = workshopBackground;
}

// Deletes without asking and leaves the screen as it is; resetConfirmYes() adds the reload.
void MainScreenController::resetDatabase() { SavedProgress(world()).resetAll(); }

void MainScreenController::cheat() {
    // Hiding the button is not enough, as the method is also registered by name and can be bound
    // elsewhere.
    if (!devMode()) return;
    SavedProgress progress(world());
    progress.setCoins(1000000);
    progress.setReachedLevel(40);
}

// -------------------------------------------------------------------------------------------
// Confirmations, settings and the back key

void MainScreenController::reset_btn_click() {
    // Without a panel the question cannot be asked, so the reset is refused rather than done
    // unconfirmed.
    if (!resetConfirmPanel) {
        eng::logWarning("MainScreenController: no reset confirmation panel; nothing is reset");
        return;
    }
    show(resetConfirmPanel, true);
}

void MainScreenController::resetConfirmYes() {
    // Must come before the reload, because the new scene's components read the saved progress as
    // they start.
    resetDatabase();
    show(resetConfirmPanel, false);
    // The coin labels are the working copy of the balance: reload the menu so that they (and
    // the level locks) show the reset state and a later purchase cannot bring old coins back.
    if (auto* scenes = world().service<eng::SceneManager>()) scenes->loadScene(world().sceneIndex());
}

void MainScreenController::resetConfirmNo() { show(resetConfirmPanel, false); }

void MainScreenController::settings_btn_click() { show(settingsPanel, true); }

void MainScreenController::closeSettings() { show(settingsPanel, false); }

void MainScreenController::quitConfirmYes() {
    // Closed first, so the menu is usable again if there is no service to take the request.
    show(quitConfirmPanel, false);
    if (auto* quit = world().service<QuitRequest>()) {
        quit->requested = true;
    } else {
        eng::logWarning("MainScreenController: no quit request service; the game keeps running");
    }
}

void MainScreenController::quitConfirmNo() { show(quitConfirmPanel, false); }

// Handles one layer per call, tested from the top down. The order matters because several layers
// can be active at once: settings open over the main menu, so they must be tested before the quit
// question is offered. On the bare menu one press opens that question and the next closes it.
void MainScreenController::goBack() {
    if (loading_) return;  // the scene is on its way out
    if (shown(quitConfirmPanel)) {
        quitConfirmNo();
    } else if (shown(resetConfirmPanel)) {
        resetConfirmNo();
    } else if (shown(settingsPanel)) {
        closeSettings();
    } else if (WorkshopController* shop = WorkshopController::instance.get();
               shop && shown(shop->changeBall)) {
        shop->backtoWorkshop();
    } else if (shown(workshop) || shown(level)) {
        // shop comes from the condition above and is still in scope in this branch. It may be null
        // here, and then the screens are switched back by hand.
        if (shop) {
            shop->backToMainMenu();
        } else {
            show(workshop, false);
            show(level, false);
            show(mainMenu, true);
        }
    } else if (quitConfirmPanel) {
        show(quitConfirmPanel, true);
    } else {
        eng::logWarning("MainScreenController: no quit confirmation panel");
    }
}

// -------------------------------------------------------------------------------------------
// Loading

eng::Routine MainScreenController::LoadAsynchronously(int scene_index) {
    loading_ = true;
    // The shared routine only ever writes true to this flag, so an earlier failure has to be
    // cleared before the wait.
    loadFailed_ = false;
    // The routine sets fadeOutInProgress and starts the fader at 0.9 progress; the fader sets
    // finishFade at full black, and only then may the scene activate. This needs sceneFader
    // assigned and its mainScreenController pointing back here.
    co_await loadSceneBehindLoadingScreen(
        &world(), scene_index,
        {loadingScreen, progressBar, percentLoaded, sceneFader,
         ownerFlags(this, &MainScreenController::fadeOutInProgress, &MainScreenController::finishFade,
                    &MainScreenController::loadFailed_)});
    // A load that failed leaves the menu in place: let it be used again.
    if (loadFailed_) {
        loading_ = false;
        show(loadingScreen, false);
    }
}
