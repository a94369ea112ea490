/*
 * Converts between screen pixels and world units for an orthographic view, and finds which camera
 * is the main one. The conversions rest on pixelsPerUnit, which depends on the screen height
 * alone, so narrowing the view to a column never changes the scale. The screen size is looked up
 * through the object's world on each call, with default dimensions when there is no world or no
 * Screen service.
 */
#include "engine/render/Camera.h"

#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_COMPONENT(Camera, [](auto& t) {
    t.field("orthographicSize", &Camera::orthographicSize);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("maxAspect", &Camera::maxAspect);
});

namespace {

const Screen* screenOf(const Camera& c) {
    World* w = c.sceneObject().world();
    return w ? w->service<Screen>() : nullptr;
}

// Depth-first search without allocating: the first active, enabled camera, optionally tagged.
Camera* findCamera(const SceneObject& o, bool wantTag) {
    // An inactive or destroyed object ends the search for its whole subtree, so cameras below it
    // are not considered.
    if (!o.activeSelf() || o.isDestroyed()) return nullptr;
    if (!wantTag || o.tag == "MainCamera") {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            if (auto* c = dynamic_cast<Camera*>(o.component(i)); c && c->enabled()) return c;
        }
    }
    for (size_t i = 0; i < o.childCount(); ++i) {
        if (Camera* c = findCamera(*o.child(i), wantTag)) return c;
    }
    return nullptr;
}

}  // namespace

int Camera::screenWidth() const {
    const Screen* s = screenOf(*this);
    return s ? s->width : kDefaultScreenWidth;
}

int Camera::screenHeight() const {
    const Screen* s = screenOf(*this);
    return s ? s->height : kDefaultScreenHeight;
}

// A screen 960 high with size 5 gives 96 pixels per unit. The lower bound on the size avoids
// dividing by zero.
float Camera::pixelsPerUnit() const {
    const float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
    return static_cast<float>(screenHeight()) / (2.0f * size);
}

// The negated comparisons also send NaN to the whole-screen case. For 1920 x 1080 and 0.5625 the
// column is 607.5 wide and starts at x 656.25.
Rect Camera::columnFor(float maxAspect, float w, float h) {
    if (!(maxAspect > 0.0f) || !(h > 0.0f) || w <= h * maxAspect) return {0.0f, 0.0f, w, h};
    const float cw = h * maxAspect;
    return {(w - cw) * 0.5f, 0.0f, cw, h};
}

Rect Camera::column() const {
    return columnFor(maxAspect, static_cast<float>(screenWidth()), static_cast<float>(screenHeight()));
}

// With size 5 and a 540 x 960 column the view is 5.625 by 10 units.
Vec2 Camera::viewSize() const {
    const float h = 2.0f * orthographicSize;
    const Rect c = column();
    return {h * c.width / c.height, h};
}

Vec3 Camera::screenToWorld(Vec2 px, float depth) const {
    const Vec3 p = transform().position();
    const float ppu = pixelsPerUnit();
    return {p.x + (px.x - screenWidth() * 0.5f) / ppu, p.y + (px.y - screenHeight() * 0.5f) / ppu, p.z + depth};
}

Vec3 Camera::worldToScreen(Vec3 w) const {
    const Vec3 p = transform().position();
    const float ppu = pixelsPerUnit();
    return {(w.x - p.x) * ppu + screenWidth() * 0.5f, (w.y - p.y) * ppu + screenHeight() * 0.5f, w.z - p.z};
}

// All roots are searched for a tagged camera before any untagged one is accepted, so a tagged
// camera in the last root beats an untagged one in the first.
Camera* Camera::mainAmong(const std::vector<SceneObject*>& roots) {
    for (bool wantTag : {true, false}) {
        for (SceneObject* r : roots) {
            if (Camera* c = findCamera(*r, wantTag)) return c;
        }
    }
    return nullptr;
}

Camera* Camera::main(World& world) {
    for (size_t i = 0; i < world.rootCount(); ++i) {
        if (Camera* c = findCamera(*world.root(i), true)) return c;
    }
    for (size_t i = 0; i < world.rootCount(); ++i) {
        if (Camera* c = findCamera(*world.root(i), false)) return c;
    }
    return nullptr;
}

}  // namespace eng
