/*
 * Multiplies colour and press tint channel by channel, clamping only the group alpha.
 */
#include "engine/ui/Graphic.h"

namespace eng {

Color Graphic::drawColor(float groupAlpha) const {
    return {color.r * pressTint_.r, color.g * pressTint_.g, color.b * pressTint_.b,
            color.a * pressTint_.a * clamp01(groupAlpha)};
}

}  // namespace eng
