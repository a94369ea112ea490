// SceneFader: the fade from black at scene start (followed by the level title's fade in level
// scenes only), the fade to black that tells one controller through finishFade, and the frame
// arithmetic of both fades.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/render/EasingCurve.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frontend/MainScreenController.h"
#include "game/frontend/SceneFader.h"
#include "game/run/GameControl.h"

namespace {

constexpr float kDelta = 0.1f;  // ten frames to a second: easy to count

class FaderTest : public ::testing::Test {
protected:
    FaderTest() {
        eng::setLogToStderr(false);
        world.setService<eng::PrefStore>(&prefs);
    }
    ~FaderTest() override { eng::setLogToStderr(true); }

    // A scene with a fader (image on its own object), a controller of the scene's kind and a
    // level title. The fader's curve is the straight line alpha = t.
    void load(int index, bool tellController = true) {
        world.loadScene(
            index, index == 0 ? "Menu" : "Level " + std::to_string(index), [&](eng::World& w) {
                auto& imageObject = w.createObject("Fade Image");
                image = &imageObject.addComponent<eng::Image>();
                imageObject.setActive(false);  // the fader switches it on itself

                auto& titleObject = w.createObject("Level Title");
                title = &titleObject.addComponent<eng::Text>();
                title->text = "Level " + std::to_string(index);
                titleObject.setActive(false);

                auto& faderObject = w.createObject("Scene Fader");
                fader = &faderObject.addComponent<SceneFader>();
                fader->img = image;
                fader->curve = eng::EasingCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);

                if (index == 0) {
                    menu = &w.createObject("Main Screen").addComponent<MainScreenController>();
                    if (tellController) fader->mainScreenController = menu;
                } else {
                    gc = &w.createObject("Game Control").addComponent<GameControl>();
                    gc->levelText = title;
                    gc->curve = eng::EasingCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
                    if (tellController) fader->gameControl = gc;
                }
            });
    }

    float alpha() const { return image->color.a; }
    bool imageShown() const { return image->sceneObject().activeSelf(); }
    bool titleShown() const { return title->sceneObject().activeSelf(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDelta);
    }

    eng::MemoryPrefStore prefs;
    eng::World world;
    eng::Image* image = nullptr;
    eng::Text* title = nullptr;
    SceneFader* fader = nullptr;
    MainScreenController* menu = nullptr;
    GameControl* gc = nullptr;
};

TEST_F(FaderTest, FadeInRunsOneSecondThenHidesTheImage) {
    world.time().delta = kDelta;  // what the first step, inside the scene start, reads
    load(1);
    EXPECT_TRUE(imageShown());
    EXPECT_EQ(image->color.r, 0.0f);
    EXPECT_EQ(image->color.g, 0.0f);
    EXPECT_EQ(image->color.b, 0.0f);
    EXPECT_NEAR(alpha(), 0.9f, 1e-4f);
    std::vector<float> seen{alpha()};
    for (int i = 0; i < 12 && imageShown(); ++i) {
        frames(1);
        seen.push_back(alpha());
    }
    EXPECT_FALSE(imageShown());
    // 0.9, 0.8, ... down to the first t at or below 0 (float crumbs may add one more step).
    ASSERT_GE(seen.size(), 10u);
    ASSERT_LE(seen.size(), 11u);
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_NEAR(seen[i], 0.9f - 0.1f * float(i), 1e-4f) << i;
    }
    EXPECT_LE(seen.back(), 1e-4f);
}

struct TitleCase {
    int sceneIndex;
    float rgb;
};

class FaderTitleTest : public FaderTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(FaderTitleTest, LevelScenesFadeTheTitleAfterTheFadeIn) {
    const TitleCase c = GetParam();
    world.time().delta = kDelta;
    load(c.sceneIndex);
    const std::string text = title->text;
    frames(8);
    EXPECT_FALSE(titleShown()) << "the title waits for the fade from black";
    frames(4);  // the fade from black has ended and started the title's fade
    ASSERT_FALSE(imageShown());
    EXPECT_TRUE(titleShown());
    EXPECT_EQ(title->color.r, c.rgb);
    EXPECT_EQ(title->color.g, c.rgb);
    EXPECT_EQ(title->color.b, c.rgb);
    EXPECT_LT(title->color.a, 1.0f);
    frames(14);
    EXPECT_FALSE(titleShown());
    EXPECT_EQ(title->text, text) << "only colour and visibility change";
}

INSTANTIATE_TEST_SUITE_P(Bands, FaderTitleTest,
                         ::testing::Values(TitleCase{1, 1.0f}, TitleCase{15, 1.0f},
                                           TitleCase{16, 0.0f}, TitleCase{30, 0.0f},
                                           TitleCase{31, 1.0f}));

TEST_F(FaderTest, MenuSceneHasNothingAfterTheFadeIn) {
    load(0);
    frames(30);
    EXPECT_FALSE(imageShown());
    EXPECT_FALSE(titleShown());
    EXPECT_FALSE(menu->finishFade);
}

TEST_F(FaderTest, FadeOutCoversTheScreenAndTellsTheLevelController) {
    load(3);
    frames(30);
    ASSERT_FALSE(imageShown());
    world.time().delta = kDelta;
    fader->SceneFadeOut();
    EXPECT_TRUE(imageShown());
    EXPECT_NEAR(alpha(), 0.1f, 1e-4f);
    int steps = 1;
    float before = alpha();
    while (!gc->finishFade && steps < 20) {
        before = alpha();
        frames(1);
        ++steps;
    }
    EXPECT_TRUE(gc->finishFade);
    EXPECT_NEAR(before, 1.0f, 1e-4f) << "told only after the screen is fully covered";
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 12);
    EXPECT_NEAR(alpha(), 1.0f, 1e-4f);
    frames(5);
    EXPECT_TRUE(imageShown()) << "the screen stays covered until the next scene";
    EXPECT_NEAR(alpha(), 1.0f, 1e-4f);
}

TEST_F(FaderTest, MenuControllerIsToldFirstAndAlone) {
    load(0);
    // A fader that names both: the menu's controller wins.
    GameControl& other = world.createObject("Stray Control").addComponent<GameControl>();
    fader->gameControl = &other;
    frames(12);
    fader->SceneFadeOut();
    frames(12);
    EXPECT_TRUE(menu->finishFade);
    EXPECT_FALSE(other.finishFade);
}

TEST_F(FaderTest, FaderNamingNoControllerEndsSilently) {
    load(2, /*tellController=*/false);
    frames(30);
    fader->SceneFadeOut();
    frames(15);
    EXPECT_FALSE(gc->finishFade);
    EXPECT_TRUE(imageShown());
}

TEST_F(FaderTest, HugeDeltaEndsAFadeAfterOneStepReadingTheCurveOutsideItsRange) {
    load(4);
    frames(30);
    world.time().delta = 1.5f;  // beyond anything the frame clamp lets through, on purpose
    world.time().unscaledDelta = 1.5f;  // the fade to black runs on real time
    fader->SceneFadeOut();
    EXPECT_EQ(alpha(), 1.0f) << "the curve holds its last key past the end";
    frames(1);
    EXPECT_TRUE(gc->finishFade);
}

TEST_F(FaderTest, SecondFadeOutRunsBesideTheFirst) {
    load(5);
    frames(30);
    fader->SceneFadeOut();
    frames(5);
    fader->SceneFadeOut();  // the second starts from t = 0 again
    EXPECT_LT(alpha(), 0.2f);
    frames(7);
    EXPECT_TRUE(gc->finishFade) << "the first to end tells the controller";
}

}  // namespace
