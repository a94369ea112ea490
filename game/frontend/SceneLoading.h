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

// What the routine drives. The flags belong to the controller that owns the routine (so they
// outlive it): fadeOutInProgress is set when the fade starts; finishFade is set by the fader
// when the screen is black.
struct SceneLoadingScreen {
    eng::ObjectHandle loadingScreen;
    eng::Ref<eng::Slider> progressBar;
    eng::Ref<eng::Text> percentLoaded;
    eng::Ref<SceneFader> sceneFader;
    bool* fadeOutInProgress = nullptr;
    bool* finishFade = nullptr;
    bool* failed = nullptr;  // set when the load could not be started or failed
};

// Run it with co_await from the owner's own routine.
eng::Routine loadSceneBehindLoadingScreen(eng::World* world, int sceneIndex, SceneLoadingScreen screen);
