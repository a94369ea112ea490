#pragma once
// Fades a full-screen black image: from black over one second when its scene starts (in a level
// scene the level title's fade follows), and to black on SceneFadeOut(), after which it tells
// its scene's controller through finishFade so the held scene load may activate.
//
// img sits on an object of its own: the fader switches that object on and off and keeps
// running its routines meanwhile.
#include "engine/core.h"
#include "engine/render.h"

namespace eng {
class Image;
}
class GameControl;
class MainScreenController;

class SceneFader : public eng::Component {
public:
    eng::Ref<eng::Image> img;
    // Fade time (0..1 s) to the image's alpha: 0 clear, 1 black.
    eng::EasingCurve curve;
    eng::Ref<MainScreenController> mainScreenController;  // set in the menu scene
    eng::Ref<GameControl> gameControl;                    // set in level scenes

    void onSceneStart() override;

    // Starts the fade to black. Only the loading routine calls it.
    void SceneFadeOut();

private:
    eng::Routine FadeIn();
    eng::Routine FadeOut();
    void showImage(bool shown);
    void setAlpha(float alpha);
};
