#include "game/frontend/SceneLoading.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/SceneFader.h"

// A scene that cannot be loaded (its file went missing or broke after the start-up check):
// the loading screen says so for a moment, then the owner is told through its Failed flag. The
// load fails while building, before the fade to black begins, so the notice is on screen.
eng::Routine showLoadFailure(eng::World* world, SceneLoadingScreen screen) {
    if (auto* o = screen.loadingScreen.get()) o->setActive(true);
    if (screen.progressBar) screen.progressBar->value = 0.0f;
    if (screen.percentLoaded) screen.percentLoaded->text = kLoadFailedNotice;
    for (float shown = 0.0f; shown < kLoadFailedNoticeSeconds;) {
        co_await eng::nextFrame();
        if (!screen.flag(LoadingFlag::FinishFade)) co_return;  // the owner is gone with its scene
        shown += world->time().unscaledDelta;
    }
    if (bool* failed = screen.flag(LoadingFlag::Failed)) *failed = true;
}

eng::Routine loadSceneBehindLoadingScreen(eng::World* world, int sceneIndex, SceneLoadingScreen screen) {
    auto* scenes = world->service<eng::SceneManager>();
    std::shared_ptr<eng::AsyncLoad> load = scenes ? scenes->loadSceneAsync(sceneIndex) : nullptr;
    if (!load) {  // not in the build list: the manager logged it, the scene stays
        co_await showLoadFailure(world, screen);
        co_return;
    }
    load->allowSceneActivation = false;
    if (auto* o = screen.loadingScreen.get()) o->setActive(true);
    while (!load->isDone()) {
        bool* fading = screen.flag(LoadingFlag::FadeOutInProgress);
        bool* faded = screen.flag(LoadingFlag::FinishFade);
        if (!fading || !faded) co_return;  // the owner is gone with its scene
        const float fraction = eng::clamp01(load->progress() / 0.9f);
        if (screen.progressBar) screen.progressBar->value = fraction;
        // Halfway cases go to the even neighbour (12.5 shows 12, 13.5 shows 14).
        const int percent = static_cast<int>(std::nearbyint(fraction * 100.0f));
        if (screen.percentLoaded) screen.percentLoaded->text = "Loading (" + std::to_string(percent) + "%)";
        if (load->progress() >= 0.9f && !*fading) {
            *fading = true;
            if (screen.sceneFader) screen.sceneFader->SceneFadeOut();
        }
        if (*faded) load->allowSceneActivation = true;
        co_await eng::nextFrame();
    }
    if (load->failed()) co_await showLoadFailure(world, screen);
}
