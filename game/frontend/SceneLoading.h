#pragma once
// The loading routine that the menu and the level controllers share: loads a scene in the
// background behind the loading screen, fills its bar and percentage, starts the fade to black
// once the load is ready, and lets the new scene in when the fade has finished.
#include <functional>

#include "engine/core.h"

namespace eng {
class Slider;
class Text;
class World;
}  // namespace eng
class SceneFader;

// The flags the routine reads and sets. They are members of the controller that owns the
// routine: fadeOutInProgress is set when the fade starts; finishFade is set by the fader when
// the screen is black; failed (if the owner has one) when the load could not be started or
// failed.
enum class LoadingFlag { FadeOutInProgress, FinishFade, Failed };

// What the routine drives. `flag` finds the owner's flag again after every wait, through a
// handle to the owner, so the routine holds no pointer into it across a suspend; it returns null
// once the owner is gone (or has no such flag).
struct SceneLoadingScreen {
    eng::ObjectHandle loadingScreen;
    eng::Ref<eng::Slider> progressBar;
    eng::Ref<eng::Text> percentLoaded;
    eng::Ref<SceneFader> sceneFader;
    std::function<bool*(LoadingFlag)> flag;
};

// What the loading screen shows, and for how long, when the scene cannot be loaded; then the
// owner is told through its Failed flag (the menu stays, a level goes back to the menu).
inline constexpr const char* kLoadFailedNotice = "Loading failed";
inline constexpr float kLoadFailedNoticeSeconds = 2.0f;

// The `flag` of a SceneLoadingScreen for the owner's members.
template <class Owner>
std::function<bool*(LoadingFlag)> ownerFlags(Owner* owner, bool Owner::*fadeOutInProgress, bool Owner::*finishFade,
                                             bool Owner::*failed = nullptr) {
    return [ref = eng::Ref<Owner>(owner), fadeOutInProgress, finishFade, failed](LoadingFlag f) -> bool* {
        Owner* o = ref.get();
        if (!o) return nullptr;
        switch (f) {
            case LoadingFlag::FadeOutInProgress:
                return &(o->*fadeOutInProgress);
            case LoadingFlag::FinishFade:
                return &(o->*finishFade);
            case LoadingFlag::Failed:
                return failed ? &(o->*failed) : nullptr;
        }
        return nullptr;
    };
}

// Run it with co_await from the owner's own routine.
eng::Routine loadSceneBehindLoadingScreen(eng::World* world, int sceneIndex, SceneLoadingScreen screen);
