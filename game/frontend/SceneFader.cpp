#include "game/frontend/SceneFader.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/frontend/MainScreenController.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(SceneFader, [](auto& t) {
    t.field("img", &SceneFader::img);
    t.field("curve", &SceneFader::curve);
    t.field("mainScreenController", &SceneFader::mainScreenController);
    t.field("gameControl", &SceneFader::gameControl);
});

void SceneFader::showImage(bool shown) {
    if (img) img->sceneObject().setActive(shown);
}

void SceneFader::setAlpha(float alpha) {
    if (img) img->color = eng::Color{0.0f, 0.0f, 0.0f, alpha};
}

void SceneFader::onSceneStart() {
    showImage(true);
    startRoutine(FadeIn());
}

void SceneFader::SceneFadeOut() {
    showImage(true);
    startRoutine(FadeOut());
}

eng::Routine SceneFader::FadeIn() {
    // Black until every sprite the scene draws is rasterised (in the background, in a window),
    // so the fade uncovers a whole scene and no frame of it waits on a rasteriser; at most
    // two seconds, in case something keeps asking for new sizes.
    setAlpha(curve.evaluate(1.0f));
    if (auto* render = world().service<eng::RenderSystem>()) {
        for (float held = 0.0f; held < 2.0f; held += world().time().unscaledDelta) {
            co_await eng::nextFrame();  // the scene's first frame asks for what it draws
            if (!render->spritesPending()) break;
        }
    }
    float t = 1.0f;
    do {
        t -= world().time().delta;
        setAlpha(curve.evaluate(t));
        co_await eng::nextFrame();
    } while (t > 0.0f);
    showImage(false);
    if (world().sceneIndex() >= 1 && GameControl::instance) {
        startRoutine(GameControl::instance->LevelFadeOut());
    }
}

eng::Routine SceneFader::FadeOut() {
    float t = 0.0f;
    do {
        // Real time: leaving a paused level (its Menu button) still fades out.
        t += world().time().unscaledDelta;
        setAlpha(curve.evaluate(t));
        co_await eng::nextFrame();
    } while (t < 1.0f);
    // Only one controller is told, the menu's first; the image stays over the screen.
    if (mainScreenController) {
        mainScreenController->finishFade = true;
    } else if (gameControl) {
        gameControl->finishFade = true;
    }
}
