#pragma once
// Decides how many screen pixels one canvas unit covers. Sits next to a Canvas.
//
//   ConstantPixelSize    one unit is `scaleFactor` pixels whatever the screen.
//   ScaleWithScreenSize  the canvas is laid out for `referenceResolution`; the scale blends the
//                        width ratio and the height ratio in log space by `matchWidthOrHeight`
//                        (0: follow the width, 1: follow the height), so a screen twice as
//                        wide and half as tall at 0.5 keeps the scale at 1.
//
// Scene JSON: {"type": "CanvasScaler", "scaleMode": "ConstantPixelSize" | "ScaleWithScreenSize",
//   "referenceResolution": [1480, 720], "matchWidthOrHeight": 0, "scaleFactor": 1}
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class CanvasScaler : public Component {
public:
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;

    // The scale for a screen of the given size in pixels.
    float scaleFor(Vec2 screenSize) const;

    // The rule itself. Degenerate input (zero or negative sizes, a non-positive constant)
    // gives 1, so a canvas never collapses to nothing or divides by zero.
    static float computeScale(ScaleMode mode, Vec2 referenceResolution, float matchWidthOrHeight,
                              float constantScale, Vec2 screenSize);
};

}  // namespace eng
