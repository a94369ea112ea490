#pragma once
// Pointer events that the input and UI layers deliver to components. Positions are screen
// pixels, origin bottom-left, y up.
#include "engine/core/Math.h"

namespace eng {

struct PointerEvent {
    Vec2 pressPosition;  // where the pointer went down
    Vec2 position;       // where it is now
    Vec2 delta;          // movement since the previous event
    int pointerId = 0;
};

}  // namespace eng
