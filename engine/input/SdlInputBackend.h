#pragma once
// Live input from SDL events. The app's event loop owns SDL_PollEvent and hands every event to
// handleEvent (a const SDL_Event*; SDL stays out of this header). Positions are converted once,
// here, from SDL's window points (origin top-left, y down) to drawable pixels with the origin at
// the bottom-left and y up, and rounded to whole pixels so a recording replays exactly.
#include <cstdint>
#include <vector>

#include "engine/input/InputFrame.h"

namespace eng {

struct Screen;

class SdlInputBackend : public InputBackend {
public:
    // The drawable size comes from the screen (kept current by the window), the size in points
    // from each event's window. Without a screen, setWindowSize gives both.
    // Gamepads come through SDL's game controller support (opened as they are plugged in).
    explicit SdlInputBackend(const Screen* screen = nullptr);
    explicit SdlInputBackend(const Screen& screen) : SdlInputBackend(&screen) {}

    // Window size in points (what mouse events use) and in drawable pixels.
    void setWindowSize(int pointsWidth, int pointsHeight, int pixelWidth, int pixelHeight);

    // Takes one SDL event (const SDL_Event*); events that are not input are ignored.
    void handleEvent(const void* sdlEvent);

    void poll(InputFrame& out) override;

    // Converts a window point (top-left origin) to a screen pixel (bottom-left origin).
    Vec2 pointToScreen(float x, float y) const;

private:
    struct Finger {
        int64_t id;
        Vec2 position;
    };
    void readWindowPoints(uint32_t windowId);
    Vec2 pixels() const;
    int liveTouches() const;

    const Screen* screen_ = nullptr;
    float pointsW_ = 0, pointsH_ = 0;  // 0: not known, the same as the pixels
    float pixelsW_ = 1, pixelsH_ = 1;
    std::vector<Finger> fingers_;  // in the order they went down; the first is the primary
    bool mouseDown_ = false;
    Vec2 pointer_;
    bool pressedSincePoll_ = false;
    Vec2 pressPosition_;
    bool reportedHeld_ = false;
    uint32_t keys_ = 0;
    // Steering held: keys (arrows, A, D), the d-pad and the left stick, each side apart.
    bool keyLeft_ = false, keyRight_ = false;
    bool padLeft_ = false, padRight_ = false;
    int stick_ = 0;  // the left stick past its dead zone: -1, 0, 1
    std::vector<void*> controllers_;  // SDL_GameController*
    bool controllerInit_ = false;

public:
    ~SdlInputBackend() override;
};

}  // namespace eng
