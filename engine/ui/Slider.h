#pragma once
// A value between minValue and maxValue shown as a fill. The fill (`fillRect`, a descendant
// RectTransform, usually with an Image) is stretched from the slider's start to the
// normalised value along `direction` by setting its anchors; its sizeDelta and
// anchoredPosition stay as designed. Game code may write `value` directly: the fill follows
// before the next draw. With `interactable` on, pressing or dragging on the slider sets the
// value from the pointer.
//
// Scene JSON: {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0,
//   "wholeNumbers": false, "direction": "LeftToRight" | "RightToLeft" | "BottomToTop" |
//   "TopToBottom", "interactable": false, "fillRect": "path/to/Fill" | null}
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/PointerHandler.h"

namespace eng {

class RectTransform;

enum class SliderDirection { LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component, public PointerHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    bool interactable = false;
    Ref<RectTransform> fillRect;

    // value mapped to 0..1 (clamped); 0 when the range is empty.
    float normalizedValue() const;
    // Clamps to the range (and rounds with wholeNumbers) and updates the fill.
    void setValue(float v);
    void setNormalizedValue(float n);
    // Clamps `value` and moves the fill's anchors to match. The UI draw pass calls it.
    void updateVisuals();

    bool handlesClicks() const override { return interactable; }
    bool handlesDrags() const override { return interactable; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    float clampValue(float v) const;
    void setFromPointer(Vec2 screenPos);
};

}  // namespace eng
