#pragma once
// Plays an input script back, one frame per poll (frame 0 first). Positions are scaled when
// the screen differs from the one the script was written for.
#include <cstdint>

#include "engine/input/InputFrame.h"
#include "engine/input/InputScript.h"

namespace eng {

class ScriptedInputBackend : public InputBackend {
public:
    explicit ScriptedInputBackend(InputScript script);

    // The screen the replay runs on; positions scale from the script's screen to it.
    void setScreenSize(Vec2 pixels) { screen_ = pixels; }

    void poll(InputFrame& out) override;

    // The frame the next poll returns.
    int64_t nextFrame() const { return next_; }
    // True once every frame of the script has been played.
    bool finished() const { return next_ >= script_.length(); }
    const InputScript& script() const { return script_; }

private:
    InputScript script_;
    Vec2 screen_;
    int64_t next_ = 0;
};

}  // namespace eng
