#pragma once
// The loading routine that the menu and the level controllers share: loads a scene in the
// background behind the loading screen, fills its bar and percentage, starts the fade to black
// once the load is ready, and lets the new scene in when the fade has finished.
#include "engine/core.h"

namespace eng {
class Slider;
class Text;
class World;
}  // namespace eng
class SceneFader;

// What the routine drives. The flags are members of the controller that owns the routine; the
// routine reaches them through a handle to it after every wait, so it never holds a pointer
// into the owner across a suspend. fadeOutInProgress is set when the fade starts; finishFade is
// set by the fader when the screen is black; failed (if given) when the load could not be
// started or failed.
template <class Owner>
struct SceneLoadingScreen {
    eng::ObjectHandle loadingScreen;
    eng::Ref<eng::Slider> progressBar;
    eng::Ref<eng::Text> percentLoaded;
    eng::Ref<SceneFader> sceneFader;
    eng::Ref<Owner> owner;
    bool Owner::*fadeOutInProgress = nullptr;
    bool Owner::*finishFade = nullptr;
    bool Owner::*failed = nullptr;
};

// Run it with co_await from the owner's own routine. Made for MainScreenController and
// GameControl (SceneLoading.cpp).
template <class Owner>
eng::Routine loadSceneBehindLoadingScreen(eng::World* world, int sceneIndex, SceneLoadingScreen<Owner> screen);
