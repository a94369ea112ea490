#pragma once
// The root of a piece of screen-space UI. Everything below it is laid out by RectTransforms in
// canvas units and drawn over the world, after the world's sprites. Canvases draw in ascending
// `sortOrder` (ties: scene order), so the highest order is on top and gets the pointer first.
//
// A CanvasScaler on the same object sets how many pixels a canvas unit covers; without one a
// unit is a pixel. The canvas covers the whole screen: its rect is (0, 0, screen / scale).
// A canvas nested inside another canvas is drawn as part of the outer one.
//
// With `maxAspect` above 0 the canvas covers only a centred column at most that wide for its
// height (the play column of a level, see Camera::maxAspect), and its scaler measures the column
// instead of the screen.
//
// Scene JSON: {"type": "Canvas", "sortOrder": 0, "maxAspect": 0.5625}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace eng {

class Canvas : public Component {
public:
    int sortOrder = 0;
    float maxAspect = 0.0f;  // widest width / height of the canvas; 0: the whole screen

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The screen size in pixels: the world's Screen service (zero in a world without one).
    Vec2 screenSize() const;
    static Vec2 screenSizeOf(const SceneObject& object);
    // The canvas rect in canvas units: the whole screen (or the column) divided by the scale.
    Rect rect() const;
    // The screen pixels the canvas covers.
    Rect pixelRect() const;

    // The canvas an object draws on: the outermost Canvas among it and its parents.
    static Canvas* of(const SceneObject& object);
};

}  // namespace eng
