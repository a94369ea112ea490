/*
 * Works out which screen pixels a canvas covers and converts them to canvas units. The screen size
 * gives the column, the column gives the scale, and rect() divides one by the other; each call
 * computes this anew, so a changed screen size needs no notice.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/FieldCodec.h"
#include "engine/ui/CanvasScaler.h"

namespace eng {

ENG_REGISTER_COMPONENT(Canvas, [](auto& t) {
    t.field("sortOrder", &Canvas::sortOrder);
    t.field("maxAspect", &Canvas::maxAspect);
});

Vec2 Canvas::screenSizeOf(const SceneObject& object) {
    World* w = object.world();
    const Screen* screen = w ? w->service<Screen>() : nullptr;
    if (!screen) return {};
    return {static_cast<float>(screen->width), static_cast<float>(screen->height)};
}

Vec2 Canvas::screenSize() const { return screenSizeOf(sceneObject()); }

Rect Canvas::pixelRect() const {
    const Vec2 screen = screenSize();
    return Camera::columnFor(maxAspect, screen.x, screen.y);
}

float Canvas::scaleFactor() const {
    const CanvasScaler* scaler = getComponent<CanvasScaler>();
    if (!scaler) return 1.0f;
    return scaler->scaleFor(pixelRect().size());
}

Rect Canvas::rect() const {
    const Rect px = pixelRect();
    const float s = scaleFactor();
    // The offset is divided too: a column at x 400, 600 wide, at scale 2 becomes x 200, width 300.
    return {px.x / s, px.y / s, px.width / s, px.height / s};
}

Canvas* Canvas::of(const SceneObject& object) {
    Canvas* found = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent()) {
        // Keeps climbing after a hit, so the canvas nearest the root wins.
        if (auto* c = o->getComponent<Canvas>()) found = c;
    }
    return found;
}

}  // namespace eng
