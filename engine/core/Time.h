#pragma once
// Game time as the components see it.
#include <cstdint>

namespace eng {

struct Time {
    static constexpr float kMaxDelta = 1.0f / 3.0f;
    static constexpr float kFixedDelta = 0.02f;

    float delta = 0.0f;            // seconds since the previous frame, clamped to kMaxDelta;
                                   // inside onPhysicsStep it is the fixed step
    float frameDelta = 0.0f;       // the frame's delta, also during physics steps
    float unscaledDelta = 0.0f;    // the frame's real delta, whatever timeScale says
    // Game time runs at this rate: 0 stops it (a pause: no physics steps, every delta 0, waits
    // of seconds hold) while frames, input and the UI go on. A scene load sets it back to 1.
    float timeScale = 1.0f;
    float fixedDelta = kFixedDelta;
    double time = 0.0;             // game seconds since the world started
    uint64_t frameCount = 0;       // frames completed
    int targetFrameRate = 60;      // the loop caps itself to this (0 or less: uncapped)
    bool inPhysicsStep = false;
};

}  // namespace eng
