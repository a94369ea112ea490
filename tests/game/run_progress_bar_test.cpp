// The HUD's level progress bar: empty at the start, full at the finish, never going back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/run/LevelProgressBar.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

TEST(LevelProgress, FractionOfTheWayFromTheStartGap) {
    struct Case {
        float startGap, gap, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {98.0f, 98.0f, 0.0f},  {98.0f, 49.0f, 0.5f}, {98.0f, 0.0f, 1.0f},
        {98.0f, -3.0f, 1.0f},   // the ball below the finish's centre: full, not more
        {98.0f, 120.0f, 0.0f},  // the ball above where it started: empty, not less
        {0.0f, 5.0f, 1.0f},     // started on the finish
        {-4.0f, -4.0f, 1.0f},   // started below it
        {98.0f, nan, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(LevelProgressBar::progressBetween(c.startGap, c.gap), c.expected)
            << "start " << c.startGap << " now " << c.gap;
    }
}

class LevelProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }

    RunWorld run;
    LevelProgressBar* progress = nullptr;
    eng::Slider* slider = nullptr;
    eng::RectTransform* marker = nullptr;
    eng::Image* markerImage = nullptr;

    // The level of the run fixture (ball at y -2, finish platform at y -100) with a vertical
    // bar filling downward, its marker, and the ball held still by the tutorial pause so only
    // the test moves things.
    void build(bool wired = true) {
        LevelOptions opt;
        opt.tweak = [this, wired](runtest::Level& L) {
            eng::World& w = L.control->world();
            auto& barObject = w.createObject("Progress");
            barObject.addComponent<eng::RectTransform>();
            slider = &barObject.addComponent<eng::Slider>();
            slider->direction = eng::SliderDirection::TopToBottom;
            auto& fill = w.createObject("Fill", &barObject);
            slider->fillRect = &fill.addComponent<eng::RectTransform>();
            auto& markerObject = w.createObject("Marker", &barObject);
            marker = &markerObject.addComponent<eng::RectTransform>();
            markerImage = &markerObject.addComponent<eng::Image>();
            progress = &w.createObject("HUD").addComponent<LevelProgressBar>();
            progress->bar = slider;
            progress->marker = marker;
            progress->ballSprite = L.playerSprite;
            if (wired) {
                progress->player = L.ball->handle();
                progress->finish = L.finishGround->handle();
            }
        };
        run.buildLevel(opt);
        run.level.control->setGamePause(true);
    }
    void moveFinishTo(float y) {
        run.level.finishGround->transform().setPosition(eng::Vec3{0.7f, y, 0.0f});
        run.frame();
    }
};

TEST_F(LevelProgressBarTest, FillsAsTheFinishComesUpAndNeverGoesBack) {
    build();
    run.frame();
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_FLOAT_EQ(progress->progress(), 0.0f);

    struct Step {
        float finishY, expected;
    };
    // The finish starts 98 below the ball: at -51 half of that is gone.
    const Step steps[] = {{-75.5f, 0.25f}, {-51.0f, 0.5f}, {-80.0f, 0.5f}, {-26.5f, 0.75f}};
    for (const Step& s : steps) {
        moveFinishTo(s.finishY);
        EXPECT_NEAR(slider->normalizedValue(), s.expected, 1e-4f) << "finish at " << s.finishY;
        // The marker rides the end of the downward fill.
        EXPECT_NEAR(marker->anchorMin.y, 1.0f - s.expected, 1e-4f);
        EXPECT_NEAR(marker->anchorMax.y, 1.0f - s.expected, 1e-4f);
        // The fill covers the bar from the top down to the same point.
        EXPECT_NEAR(slider->fillRect->anchorMin.y, 1.0f - s.expected, 1e-4f);
    }
}

TEST_F(LevelProgressBarTest, TheBallFallingCountsLikeTheWorldRising) {
    build();
    run.frame();
    run.level.ball->transform().setPosition(eng::Vec3{0.0f, -51.0f, 0.0f});
    run.frame();
    EXPECT_NEAR(progress->progress(), 0.5f, 0.01f);
}

TEST_F(LevelProgressBarTest, TheWinFillsItWhereverTheBallIs) {
    build();
    moveFinishTo(-60.0f);
    ASSERT_LT(progress->progress(), 0.5f);
    run.level.control->playerWin(0.0f, 0.0f);
    run.frame();
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 1.0f);
    EXPECT_FLOAT_EQ(marker->anchorMin.y, 0.0f);
}

TEST_F(LevelProgressBarTest, TheMarkerWearsTheBallsPicture) {
    build();
    // The selected skin, as the ball takes it when the scene starts.
    run.level.playerSprite->sprite.path = "/skins/king.svg";
    run.frame();
    EXPECT_EQ(markerImage->sprite.path, "/skins/king.svg");
}

TEST_F(LevelProgressBarTest, WithoutTheBallOrTheFinishItWarnsAndStaysEmpty) {
    eng::LogCapture log;
    build(false);
    moveFinishTo(-10.0f);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_TRUE(log.contains("LevelProgressBar", eng::LogLevel::Warning));
    EXPECT_TRUE(log.contains("HUD", eng::LogLevel::Warning));
}

}  // namespace
