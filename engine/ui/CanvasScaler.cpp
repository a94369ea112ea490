/*
 * Computes the pixels per canvas unit, either as a fixed number or from how the screen compares
 * with a reference size.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_ENUM(ScaleMode, {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});

ENG_REGISTER_COMPONENT(CanvasScaler, [](auto& t) {
    t.field("scaleMode", &CanvasScaler::scaleMode);
    t.field("referenceResolution", &CanvasScaler::referenceResolution);
    t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    t.field("scaleFactor", &CanvasScaler::scaleFactor);
});

float CanvasScaler::scaleFor(Vec2 screenSize) const {
    return computeScale(scaleMode, referenceResolution, matchWidthOrHeight, scaleFactor,
                        screenSize);
}

float CanvasScaler::computeScale(ScaleMode mode, Vec2 reference, float match, float constantScale,
                                 Vec2 screen) {
    if (mode == ScaleMode::ConstantPixelSize) {
        // NaN fails the first comparison and infinity the second, so both give 1.
        return constantScale > 0.0f && std::isfinite(constantScale) ? constantScale : 1.0f;
    }
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) {
        return 1.0f;
    }
    const float m = clamp01(match);
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    // With reference 800x600 and screen 1600x600 the logs are 1 and 0: match 0 gives scale 2,
    // match 1 gives 1, and match 0.5 gives about 1.41.
    return std::exp2(lerp(logW, logH, m));
}

}  // namespace eng
