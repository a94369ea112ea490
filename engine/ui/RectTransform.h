#pragma once
// Layout of a UI object inside its parent's rect, in canvas units.
//
// The anchors are fractions of the parent rect (0,0 bottom-left, 1,1 top-right). With both
// anchors equal the object has a fixed size, `sizeDelta`; when they differ the object stretches
// between them and `sizeDelta` is added to the stretched size (negative values inset it).
// `anchoredPosition` is the pivot's offset from the anchor point that the pivot picks between
// the anchors; `pivot` is a fraction of the object's own rect (0.5,0.5 its centre).
//
// The parent rect is the nearest parent's RectTransform; below a Canvas (or on it) it is the
// canvas rect. An object on the Canvas itself always covers the whole canvas.
//
// UI objects are placed by their RectTransform alone: the object's Transform position is not
// used for layout or drawing. Code that moves a UI object in screen pixels uses
// screenPosition() / setScreenPosition().
//
// Scene JSON: {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
//   "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [100, 100]}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace eng {

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // The rect in canvas units (origin bottom-left of the screen, y up).
    Rect canvasRect() const;
    // The same rect in screen pixels.
    Rect screenRect() const;
    // The pivot point in screen pixels.
    Vec2 screenPosition() const;
    // Moves the object (through anchoredPosition) so that its pivot lands on the given screen
    // pixel position. Children follow.
    void setScreenPosition(Vec2 pixels);

    // The layout rule: the rect of a child with these values inside the parent rect.
    static Rect computeRect(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                            Vec2 anchoredPosition, Vec2 sizeDelta);
    Rect computeRect(const Rect& parent) const {
        return computeRect(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    }

    // The rect, in canvas units, that an object's children are laid out in: its own
    // RectTransform's rect, the canvas rect for a Canvas object, or (for an object without
    // either) its parent's. Outside any canvas: the screen at scale 1.
    static Rect layoutRectOf(const SceneObject& object);
    // Screen pixels per canvas unit for the object's canvas (1 outside a canvas).
    static float scaleOf(const SceneObject& object);
};

}  // namespace eng
