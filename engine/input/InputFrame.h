#pragma once
// The raw input of one frame, as a backend delivers it and as input scripts store it.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

// The few keys the game and the app look at.
enum class Key : uint8_t {
    Escape,  // also the phone's back button
    F11,     // full screen
    F3,      // debug overlay
    Space,
    Enter,   // also a gamepad's A: presses the screen's main button (with Space)
    Count
};

// "Escape", "F11", "F3", "Space"; name → key for the script reader.
std::string_view keyName(Key key);
bool keyFromName(std::string_view name, Key& out);

struct InputFrame {
    // Fingers on the screen; a held left mouse button counts as one touch.
    int touches = 0;
    // The primary pointer (first finger, or the mouse) in screen pixels, origin bottom-left,
    // y up. It keeps its last position while nothing is held.
    Vec2 pointer;
    // Keys pressed during the frame, one bit per Key.
    uint32_t keysPressed = 0;
    // Steering held on a keyboard or gamepad (arrows, A/D, stick, d-pad): -1 left, 0 none,
    // 1 right. Held like the pointer: a script record keeps it until the next record.
    int8_t steer = 0;

    bool held() const { return touches > 0; }
    bool keyPressed(Key k) const { return (keysPressed >> static_cast<unsigned>(k)) & 1u; }
    void pressKey(Key k) { keysPressed |= 1u << static_cast<unsigned>(k); }
    bool operator==(const InputFrame&) const = default;
};

// Where a frame's input comes from: live events, or a script.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Called once per frame, at its start: the state for this frame.
    virtual void poll(InputFrame& out) = 0;
};

}  // namespace eng
