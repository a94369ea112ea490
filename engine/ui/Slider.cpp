/*
 * Keeps a value within its range and shows it by moving the anchors of a fill rect. Pointer input
 * becomes a fraction in setFromPointer, then a value in setNormalizedValue, and ends in setValue,
 * which clamps it and calls updateVisuals. Code that writes the value field directly skips that
 * path, so updateVisuals clamps again before it places the fill.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/scene/FieldCodec.h"
#include "engine/ui/RectTransform.h"

namespace eng {

ENG_REGISTER_ENUM(SliderDirection,
                  {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});

ENG_REGISTER_COMPONENT(Slider, [](auto& t) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
    t.field("wholeNumbers", &Slider::wholeNumbers);
    t.field("direction", &Slider::direction);
    t.field("interactable", &Slider::interactable);
    t.field("fillRect", &Slider::fillRect);
});

float Slider::clampValue(float v) const {
    // The limits may be given in reverse order, so they are sorted for the clamp.
    const float lo = std::fmin(minValue, maxValue);
    const float hi = std::fmax(minValue, maxValue);
    // NaN and both infinities fall to the lower limit, so even positive infinity does not give the
    // upper one.
    if (!std::isfinite(v)) v = lo;
    v = clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    // Keeps the sign of the range: with minValue 10 and maxValue 0, a value of 7 gives -3 / -10 =
    // 0.3.
    return clamp01((clampValue(value) - minValue) / (maxValue - minValue));
}

void Slider::setValue(float v) {
    value = clampValue(v);
    updateVisuals();
}

void Slider::setNormalizedValue(float n) { setValue(lerp(minValue, maxValue, clamp01(n))); }

void Slider::updateVisuals() {
    value = clampValue(value);
    RectTransform* fill = fillRect.get();
    if (!fill) return;
    const float n = normalizedValue();
    // Only the anchors along the slider's axis are written; the other axis keeps its design. At n
    // = 0.25, RightToLeft spans 0.75 to 1.
    switch (direction) {
        case SliderDirection::LeftToRight:
            fill->anchorMin.x = 0.0f;
            fill->anchorMax.x = n;
            break;
        case SliderDirection::RightToLeft:
            fill->anchorMin.x = 1.0f - n;
            fill->anchorMax.x = 1.0f;
            break;
        case SliderDirection::BottomToTop:
            fill->anchorMin.y = 0.0f;
            fill->anchorMax.y = n;
            break;
        case SliderDirection::TopToBottom:
            fill->anchorMin.y = 1.0f - n;
            fill->anchorMax.y = 1.0f;
            break;
    }
}

void Slider::setFromPointer(Vec2 screenPos) {
    const RectTransform* rt = getComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->screenRect();
    // With the rect starting at x = 100 and 200 wide, a pointer at 150 gives 0.25, or 0.75 for
    // RightToLeft. Positions beyond the ends are clamped in setNormalizedValue, and a rect without
    // size gives 0.
    float n = 0.0f;
    switch (direction) {
        case SliderDirection::LeftToRight:
            n = r.width > 0 ? (screenPos.x - r.x) / r.width : 0.0f;
            break;
        case SliderDirection::RightToLeft:
            n = r.width > 0 ? 1.0f - (screenPos.x - r.x) / r.width : 0.0f;
            break;
        case SliderDirection::BottomToTop:
            n = r.height > 0 ? (screenPos.y - r.y) / r.height : 0.0f;
            break;
        case SliderDirection::TopToBottom:
            n = r.height > 0 ? 1.0f - (screenPos.y - r.y) / r.height : 0.0f;
            break;
    }
    setNormalizedValue(n);
}

void Slider::onPointerDown(const PointerEvent& e) {
    if (interactable) setFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    if (interactable) setFromPointer(e.position);
}

}  // namespace eng
