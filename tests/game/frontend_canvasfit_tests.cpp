// A portrait canvas stays whole on any window: it follows the width on portrait screens and the
// height on wider ones, and looks again when the window changes size.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "game/frontend/CanvasFit.h"

namespace {

TEST(CanvasFit, FollowsTheWidthUnlessTheScreenIsWiderThanTheReference) {
    struct Case {
        float w, h, match;
    };
    const Case cases[] = {
        {540, 960, 0},   {1080, 1920, 0}, {1080, 2400, 0}, {720, 1280, 0}, {768, 1024, 1},
        {1920, 1080, 1}, {1000, 1000, 1}, {0, 960, 0},     {540, -5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CanvasFit::matchFor(c.w, c.h, 1080, 1920), c.match) << c.w << "x" << c.h;
    }
}

TEST(CanvasFit, TheWholeReferenceFitsOnEveryScreenAndAResizeIsSeen) {
    eng::World world;
    eng::Screen screen;
    world.setService<eng::Screen>(&screen);
    screen.setSize(540, 960);
    auto& canvas = world.createObject("Canvas");
    canvas.addComponent<eng::Canvas>();
    auto& scaler = canvas.addComponent<eng::CanvasScaler>();
    scaler.scaleMode = eng::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1080.0f, 1920.0f};
    canvas.addComponent<CanvasFit>().scaler = &scaler;

    struct Case {
        int w, h;
        float scale;
    };
    const Case cases[] = {
        {540, 960, 0.5f}, {1920, 1080, 0.5625f}, {1080, 2400, 1.0f}, {1280, 720, 0.375f}};
    for (const Case& c : cases) {
        screen.setSize(c.w, c.h);
        world.frame(1.0f / 60.0f);
        const float s = scaler.scaleFor({static_cast<float>(c.w), static_cast<float>(c.h)});
        EXPECT_FLOAT_EQ(s, c.scale) << c.w << "x" << c.h;
        // The 1080 x 1920 layout fits inside the screen both ways.
        EXPECT_LE(1080.0f * s, c.w + 0.01f) << c.w << "x" << c.h;
        EXPECT_LE(1920.0f * s, c.h + 0.01f) << c.w << "x" << c.h;
    }
}

}  // namespace
