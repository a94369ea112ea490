#pragma once
// The frame's input, read once at the start of every frame (World phase 1) from a backend:
//
//   eng::Input input(&backend);
//   input.install(world);  // world.addSystem(&input) and world.setService<Input>()
//
// Game code reads the raw state (never filtered by the UI):
//   touchCount()       fingers on the screen (a held left mouse button counts as one)
//   pointerHeld()      the primary pointer is down (first finger, or the left mouse button)
//   pointerPosition()  its screen position in pixels, origin bottom-left, y up
//   pointerDown() / pointerUp()   it went down / up at the start of this frame
//   pointerDelta()     movement since the previous frame
//   pressPosition()    where the current (or last) press began
//   keyPressed(Key)    a key was pressed during the last frame
//   steer()            left/right held on the keyboard or a gamepad (-1, 0, 1)
//
// Every press lasts at least one frame: a tap that goes down and up between two frames reads
// as held for one frame, so scripts and recordings can express it.
#include <cstdint>

#include "engine/core/System.h"
#include "engine/input/InputFrame.h"

namespace eng {

class InputRecorder;
class World;

class Input : public System {
public:
    explicit Input(InputBackend* backend = nullptr) : backend_(backend) {}

    void install(World& world);
    void setBackend(InputBackend* backend) { backend_ = backend; }
    InputBackend* backend() const { return backend_; }
    // Every frame read from now on is also written to the recorder.
    void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    // Reads the next frame from the backend (beginFrame calls it; tools may call it directly).
    void update();
    void beginFrame(World& world) override { update(); }

    int touchCount() const { return current_.touches; }
    bool pointerHeld() const { return current_.held(); }
    Vec2 pointerPosition() const { return current_.pointer; }
    bool pointerDown() const { return current_.held() && !previous_.held(); }
    bool pointerUp() const { return !current_.held() && previous_.held(); }
    Vec2 pointerDelta() const { return frames_ > 1 ? current_.pointer - previous_.pointer : Vec2{}; }
    Vec2 pressPosition() const { return pressPosition_; }
    bool keyPressed(Key key) const { return current_.keyPressed(key); }
    // Keyboard or gamepad steering held this frame: -1, 0 or 1.
    int steer() const { return current_.steer; }

    const InputFrame& frame() const { return current_; }
    // Frames read so far; the current frame's number is frameCount() - 1.
    int64_t frameCount() const { return frames_; }

private:
    InputBackend* backend_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    InputFrame current_;
    InputFrame previous_;
    Vec2 pressPosition_;
    int64_t frames_ = 0;
};

}  // namespace eng
