#include "engine/ui/RectTransform.h"

#include "engine/core/World.h"
#include "engine/scene/FieldCodec.h"
#include "engine/ui/Canvas.h"

namespace eng {

ENG_REGISTER_COMPONENT(RectTransform, [](auto& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
});

Rect RectTransform::computeRect(const Rect& parent, Vec2 aMin, Vec2 aMax, Vec2 pivot,
                                Vec2 anchoredPosition, Vec2 sizeDelta) {
    const float minX = parent.x + aMin.x * parent.width;
    const float minY = parent.y + aMin.y * parent.height;
    const float maxX = parent.x + aMax.x * parent.width;
    const float maxY = parent.y + aMax.y * parent.height;
    const float w = (maxX - minX) + sizeDelta.x;
    const float h = (maxY - minY) + sizeDelta.y;
    // The pivot's reference point sits between the anchors at the pivot's fraction.
    const float px = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
    const float py = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

namespace {

// The rect the object's own RectTransform is laid out in.
Rect parentRectOf(const SceneObject& object) {
    if (const SceneObject* p = object.parent()) return RectTransform::layoutRectOf(*p);
    // A root object outside any canvas: the screen, unscaled.
    const Vec2 screen = Canvas::screenSizeOf(object);
    return {0.0f, 0.0f, screen.x, screen.y};
}

}  // namespace

Rect RectTransform::layoutRectOf(const SceneObject& object) {
    if (const Canvas* c = object.getComponent<Canvas>()) {
        // A nested canvas lays out inside its parent like any other object would with a
        // full stretch; the outermost one covers the screen.
        if (Canvas::of(object) == c) return c->rect();
    }
    if (const RectTransform* rt = object.getComponent<RectTransform>()) {
        return rt->computeRect(parentRectOf(object));
    }
    return parentRectOf(object);
}

float RectTransform::scaleOf(const SceneObject& object) {
    const Canvas* c = Canvas::of(object);
    return c ? c->scaleFactor() : 1.0f;
}

Rect RectTransform::canvasRect() const { return layoutRectOf(sceneObject()); }

Rect RectTransform::screenRect() const {
    const Rect r = canvasRect();
    const float s = scaleOf(sceneObject());
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vec2 RectTransform::screenPosition() const {
    const Rect r = canvasRect();
    const float s = scaleOf(sceneObject());
    return Vec2{r.x + r.width * pivot.x, r.y + r.height * pivot.y} * s;
}

void RectTransform::setScreenPosition(Vec2 pixels) {
    const float s = scaleOf(sceneObject());
    const Rect r = canvasRect();
    const Vec2 current{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    anchoredPosition += pixels / s - current;
}

}  // namespace eng
