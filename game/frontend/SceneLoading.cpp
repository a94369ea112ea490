#include "game/frontend/SceneLoading.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/MainScreenController.h"
#include "game/frontend/SceneFader.h"
#include "game/run/GameControl.h"

template <class Owner>
eng::Routine loadSceneBehindLoadingScreen(eng::World* world, int sceneIndex, SceneLoadingScreen<Owner> screen) {
    auto setFailed = [&screen] {
        if (Owner* o = screen.owner.get(); o && screen.failed) o->*screen.failed = true;
    };
    auto* scenes = world->service<eng::SceneManager>();
    std::shared_ptr<eng::AsyncLoad> load = scenes ? scenes->loadSceneAsync(sceneIndex) : nullptr;
    if (!load) {  // not in the build list: the manager logged it, the scene stays
        setFailed();
        co_return;
    }
    load->allowSceneActivation = false;
    if (auto* o = screen.loadingScreen.get()) o->setActive(true);
    while (!load->isDone()) {
        Owner* owner = screen.owner.get();
        if (!owner) co_return;  // the owner is gone with its scene
        const float fraction = eng::clamp01(load->progress() / 0.9f);
        if (screen.progressBar) screen.progressBar->value = fraction;
        // Halfway cases go to the even neighbour (12.5 shows 12, 13.5 shows 14).
        const int percent = static_cast<int>(std::nearbyint(fraction * 100.0f));
        if (screen.percentLoaded) screen.percentLoaded->text = "Loading (" + std::to_string(percent) + "%)";
        if (load->progress() >= 0.9f && !(owner->*screen.fadeOutInProgress)) {
            owner->*screen.fadeOutInProgress = true;
            if (screen.sceneFader) screen.sceneFader->SceneFadeOut();
        }
        if (owner->*screen.finishFade) load->allowSceneActivation = true;
        co_await eng::nextFrame();
    }
    if (load->failed()) setFailed();
}

template eng::Routine loadSceneBehindLoadingScreen<MainScreenController>(eng::World*, int,
                                                                         SceneLoadingScreen<MainScreenController>);
template eng::Routine loadSceneBehindLoadingScreen<GameControl>(eng::World*, int, SceneLoadingScreen<GameControl>);
