#pragma once
// The size of the screen the game draws on, in pixels (the window's drawable size, or the
// offscreen target's). A world service: world.service<Screen>(). The window keeps it current
// across resizes; headless runs without a renderer set it from the command line.
namespace eng {

struct Screen {
    int width = 540;
    int height = 960;
    // Bumped whenever the size changes, so caches that depend on the density can notice.
    unsigned changeCount = 0;
    // Bumped whenever the window loses the focus or is minimised, so a running level can pause
    // itself; nothing ever bumps it in a headless run.
    unsigned focusLosses = 0;

    void setSize(int w, int h) {
        if (w == width && h == height) return;
        width = w;
        height = h;
        ++changeCount;
    }
};

}  // namespace eng
