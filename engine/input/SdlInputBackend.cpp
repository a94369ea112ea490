/*
 * Folds SDL events into held state (mouse button, fingers, steering) and one-shot marks (keys
 * pressed, a press since the last poll), from which poll() builds one InputFrame. poll() clears
 * the one-shot marks and leaves the held state, so an event handled after a poll counts for the
 * next frame. Fingers go before the mouse: while one is down, mouse events do not move the
 * pointer.
 */
#include "engine/input/SdlInputBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/render/Screen.h"

namespace eng {

// Refreshes the size in points from the window the event came from. When there is no window, or it
// reports no size, the last known size stays in use.
void SdlInputBackend::readWindowPoints(uint32_t windowId) {
    if (!screen_ || windowId == 0) return;
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return;
    int pw = 0, ph = 0;
    SDL_GetWindowSize(w, &pw, &ph);
    if (pw > 0 && ph > 0) {
        pointsW_ = static_cast<float>(pw);
        pointsH_ = static_cast<float>(ph);
    }
}

// The screen's current size wins; the stored size serves when there is no screen or it has no size
// yet.
Vec2 SdlInputBackend::pixels() const {
    if (screen_ && screen_->width > 0 && screen_->height > 0) {
        return {static_cast<float>(screen_->width), static_cast<float>(screen_->height)};
    }
    return {pixelsW_, pixelsH_};
}

void SdlInputBackend::setWindowSize(int pointsWidth, int pointsHeight, int pixelWidth, int pixelHeight) {
    // At least 1, since pointToScreen() takes a size of 0 as not known and would then skip the
    // scaling.
    pointsW_ = static_cast<float>(std::max(pointsWidth, 1));
    pointsH_ = static_cast<float>(std::max(pointsHeight, 1));
    pixelsW_ = static_cast<float>(std::max(pixelWidth, 1));
    pixelsH_ = static_cast<float>(std::max(pixelHeight, 1));
}

// In a window of 400x800 points with 800x1600 pixels, the point (100, 200) scales to (200, 400),
// and the flip gives (200, 1200).
Vec2 SdlInputBackend::pointToScreen(float x, float y) const {
    const Vec2 size = pixels();
    const float px = pointsW_ > 0 ? x * size.x / pointsW_ : x;
    const float py = pointsH_ > 0 ? y * size.y / pointsH_ : y;
    return {std::round(px), std::round(size.y - py)};
}

// The mouse counts only when no finger is down, so a held button never adds to the finger count.
int SdlInputBackend::liveTouches() const {
    if (!fingers_.empty()) return static_cast<int>(fingers_.size());
    return mouseDown_ ? 1 : 0;
}

void SdlInputBackend::handleEvent(const void* sdlEvent) {
    const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    case SDL_MOUSEMOTION:
        readWindowPoints(e.motion.windowID);
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // SDL's copy of a touch
        if (fingers_.empty()) pointer_ = pointToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL can also send a touch as a mouse event; the finger events handle it, and taking both
        // would count it twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        readWindowPoints(e.button.windowID);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (fingers_.empty()) pointer_ = pointToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        // Only a press that starts from nothing held is marked, and its position kept, for a tap
        // that ends before the next poll.
        if (down && !mouseDown_ && fingers_.empty()) {
            pressedSincePoll_ = true;
            pressPosition_ = pointer_;
        }
        // Followed even while fingers are down, so the button's state is right once the last one
        // lifts.
        mouseDown_ = down;
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are normalised to the window (0..1, top-left origin).
        const Vec2 size = pixels();
        // The scale is the pixel size alone, so the size in points is not needed. On 1080x1920 the
        // position (0.25, 0.25) becomes (270, 1440).
        const Vec2 at{std::round(e.tfinger.x * size.x), std::round(size.y - e.tfinger.y * size.y)};
        const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
        auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
        if (e.type == SDL_FINGERDOWN) {
            if (it == fingers_.end()) {
                // Asked before the finger is added, as the count would no longer be 0 afterwards.
                // A second finger is not a new press.
                const bool first = liveTouches() == 0;
                fingers_.push_back({id, at});
                if (first) {
                    pressedSincePoll_ = true;
                    pressPosition_ = at;
                }
            } else {
                it->position = at;
            }
        } else if (it != fingers_.end()) {
            it->position = at;
            if (e.type == SDL_FINGERUP) {
                // Has to come before erase(), which invalidates the iterator. If other fingers
                // remain, the next oldest becomes the primary and sets the pointer below.
                if (it == fingers_.begin()) pointer_ = at;  // the primary's last position stays
                fingers_.erase(it);
            }
        }
        if (!fingers_.empty()) pointer_ = fingers_.front().position;
        break;
    }
    case SDL_KEYDOWN: {
        // A held key sends repeated down events; only the first is a press.
        if (e.key.repeat) break;
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            // Each Key value is a bit number. Presses gather here until poll() takes them, and the
            // same key pressed twice in between counts once.
            keys_ |= 1u << static_cast<unsigned>(Key::Escape);
            break;
        case SDLK_F11:
            keys_ |= 1u << static_cast<unsigned>(Key::F11);
            break;
        case SDLK_F3:
            keys_ |= 1u << static_cast<unsigned>(Key::F3);
            break;
        case SDLK_SPACE:
            keys_ |= 1u << static_cast<unsigned>(Key::Space);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            keys_ |= 1u << static_cast<unsigned>(Key::Enter);
            break;
        case SDLK_LEFT:
        case SDLK_a:
            keyLeft_ = true;
            break;
        case SDLK_RIGHT:
        case SDLK_d:
            keyRight_ = true;
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYUP:
        switch (e.key.keysym.sym) {
        case SDLK_LEFT:
        case SDLK_a:
            keyLeft_ = false;
            break;
        case SDLK_RIGHT:
        case SDLK_d:
            keyRight_ = false;
            break;
        default:
            break;
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For this event "which" is a device index, the form that both calls take.
        if (SDL_IsGameController(e.cdevice.which)) {
            // The handle is kept because the controller has to stay open to send its events; the
            // destructor closes it.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: padLeft_ = down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: padRight_ = down; break;
        case SDL_CONTROLLER_BUTTON_A:
            // A release has nothing to undo, since poll() clears the bit.
            if (down) keys_ |= 1u << static_cast<unsigned>(Key::Enter);
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_START:
            if (down) keys_ |= 1u << static_cast<unsigned>(Key::Escape);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            // A dead zone of about a third, so a resting stick never steers.
            constexpr int kDeadZone = 11000;
            // With axis values up to 32767, 12000 steers right, while 11000 itself is still at
            // rest.
            stick_ = e.caxis.value < -kDeadZone ? -1 : e.caxis.value > kDeadZone ? 1 : 0;
        }
        break;
    case SDL_WINDOWEVENT:
        // Releases that happen while another window has the focus never arrive.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            mouseDown_ = false;
            fingers_.clear();
            keyLeft_ = keyRight_ = false;
        }
        break;
    default:
        break;
    }
}

SdlInputBackend::SdlInputBackend(const Screen* screen) : screen_(screen) {
    // Remembered so that the destructor quits the subsystem only if it was started here. On
    // failure the other input still works.
    controllerInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlInputBackend::~SdlInputBackend() {
    // The controllers are closed while their subsystem is still running.
    for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    if (controllerInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInputBackend::poll(InputFrame& out) {
    out.touches = liveTouches();
    out.pointer = pointer_;
    out.keysPressed = keys_;
    const int left = (keyLeft_ || padLeft_ || stick_ < 0) ? 1 : 0;
    const int right = (keyRight_ || padRight_ || stick_ > 0) ? 1 : 0;
    // The sources of one side are merged first, so the left key and the left stick together still
    // give -1, not -2.
    out.steer = static_cast<int8_t>(right - left);  // both held: neither wins
    // A tap that went down and up since the last frame still shows as held for this one.
    if (out.touches == 0 && pressedSincePoll_ && !reportedHeld_) {
        // The press position is used because the pointer may have moved on before this poll.
        out.touches = 1;
        out.pointer = pressPosition_;
    }
    // A touch added above counts too. If the last frame showed a touch and a further tap has come
    // and gone since, this one shows none, so the release between them is seen.
    reportedHeld_ = out.touches > 0;
    pressedSincePoll_ = false;
    keys_ = 0;
}

}  // namespace eng
