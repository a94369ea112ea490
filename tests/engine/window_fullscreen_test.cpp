// F11 on a real window: full screen covers the whole monitor and a second F11 brings the window
// back, with and without a window manager. Runs on an X display (CI: Xvfb without a window
// manager); skipped where there is none.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "engine/render/Window.h"

namespace {

void pump(eng::Window& w, int ms) {
    const Uint32 until = SDL_GetTicks() + static_cast<Uint32>(ms);
    while (SDL_GetTicks() < until) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) w.handleEvent(&e);
        SDL_Delay(10);
    }
}

TEST(WindowFullscreen, F11CoversTheMonitorAndASecondF11RestoresTheWindow) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    eng::Window::Config c;
    c.width = 540;
    c.height = 960;
    std::string error;
    auto w = eng::Window::create(c, error);
    if (!w) GTEST_SKIP() << "no window: " << error;
    pump(*w, 300);
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    const int startW = w->pixelWidth(), startH = w->pixelHeight();

    w->toggleFullscreen();
    pump(*w, 600);
    EXPECT_TRUE(w->fullscreen());
    EXPECT_EQ(w->pixelWidth(), bounds.w * static_cast<int>(w->pixelsPerPoint().x + 0.5f));
    EXPECT_EQ(w->pixelHeight(), bounds.h * static_cast<int>(w->pixelsPerPoint().y + 0.5f));
    EXPECT_EQ(w->screen().width, w->renderer().width()) << "the frame drawn is the window's";

    w->toggleFullscreen();
    pump(*w, 600);
    EXPECT_FALSE(w->fullscreen());
    EXPECT_EQ(w->pixelWidth(), startW);
    EXPECT_EQ(w->pixelHeight(), startH);
}

}  // namespace
