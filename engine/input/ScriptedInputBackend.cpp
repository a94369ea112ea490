/*
 * Counts polls as frames and returns the script's state for each, with the pointer rescaled.
 */
#include "engine/input/ScriptedInputBackend.h"

#include <utility>

namespace eng {

ScriptedInputBackend::ScriptedInputBackend(InputScript script)
    : script_(std::move(script)), screen_(script_.screenSize) {}

void ScriptedInputBackend::poll(InputFrame& out) {
    out = script_.stateAt(next_);
    ++next_;
    const Vec2 from = script_.screenSize;
    // A script x of 540 on width 1080 becomes 360 on width 720.
    if (from.x > 0 && from.y > 0 && screen_.x > 0 && screen_.y > 0 && !(from == screen_)) {
        out.pointer = {out.pointer.x * screen_.x / from.x, out.pointer.y * screen_.y / from.y};
    }
}

}  // namespace eng
