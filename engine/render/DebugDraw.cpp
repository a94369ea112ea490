/*
 * Collects outline shapes in world units and draws them as an overlay through the main camera.
 * Shapes arrive from direct calls during the frame, from the active colliders and from registered
 * sources; draw gathers the last two, converts everything to pixels and then empties the lists.
 * While the overlay is disabled, the shape calls add nothing and draw only clears.
 */
#include "engine/render/DebugDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
// A frame that is never drawn (a minimised window) must not grow the lists without end.
constexpr size_t kMaxShapes = 20000;
constexpr Color kSolidColor{0.3f, 1.0f, 0.4f, 0.9f};
constexpr Color kTriggerColor{1.0f, 0.9f, 0.2f, 0.9f};
}  // namespace

void DebugDraw::addColliders(World& world) {
    world.forEachObject([this](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (size_t i = 0; i < o.componentCount(); ++i) {
            auto* c = dynamic_cast<Collider*>(o.component(i));
            if (!c || !c->enabled()) continue;
            const Transform& t = o.transform();
            // The offset is in the object's local space, so it goes through the full transform.
            const Vec2 centre = t.transformPoint(c->offset);
            const Vec2 scale = t.lossyScale();
            const Color color = c->isTrigger ? kTriggerColor : kSolidColor;
            if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                // A mirrored object has a negative scale; the absolute values keep the outline's
                // size positive.
                wireBox(centre, {std::fabs(box->size.x * scale.x), std::fabs(box->size.y * scale.y)}, t.rotation(),
                        color);
            } else if (auto* circle = dynamic_cast<CircleCollider*>(c)) {
                // A circle stays a circle under uneven scale by taking the larger axis: radius 0.5
                // with scale (2, -3) is drawn with radius 1.5.
                wireCircle(centre, circle->radius * std::max(std::fabs(scale.x), std::fabs(scale.y)), color);
            }
        }
    });
}

void DebugDraw::wireCircle(Vec2 center, float radius, Color color) {
    if (!enabled || circles_.size() >= kMaxShapes) return;
    circles_.push_back({center, radius, color});
}

void DebugDraw::line(Vec2 a, Vec2 b, Color color) {
    if (!enabled || lines_.size() >= kMaxShapes) return;
    lines_.push_back({a, b, color});
}

void DebugDraw::wireBox(Vec2 center, Vec2 size, float rotation, Color color) {
    if (!enabled) return;
    const float a = rotation * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Vec2 h = size * 0.5f;
    // The corners go round the box in order, so joining each to the next, and the last to the
    // first, draws the four edges without diagonals.
    const Vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner is turned about the box's centre before it is moved into place: at 90
        // degrees the local corner (2, 1) becomes (-1, 2).
        p[i] = center + Vec2{local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c};
    }
    for (int i = 0; i < 4; ++i) line(p[i], p[(i + 1) % 4], color);
}

// The returned id is what removeSource needs. Ids count upwards and are not reused after a
// removal, so an old id cannot remove a newer source.
int DebugDraw::addSource(Source source) {
    const int id = nextSource_++;
    sources_.emplace_back(id, std::move(source));
    return id;
}

void DebugDraw::removeSource(int id) {
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [id](const auto& s) { return s.first == id; }),
                   sources_.end());
}

void DebugDraw::clear() {
    circles_.clear();
    lines_.clear();
}

void DebugDraw::draw(Renderer& renderer, World& world) {
    if (!enabled) {
        // Drops shapes collected before the overlay was switched off, so they do not appear when
        // it is switched on again.
        clear();
        return;
    }
    if (showColliders) addColliders(world);
    // A source must not add or remove sources while it runs, because that would change the list
    // being walked here.
    for (auto& [id, source] : sources_) source(*this, world);
    Camera* cam = Camera::main(world);
    if (cam) {
        const Vec2 camPos = cam->transform().position().xy();
        const Vec2 screen = renderer.size();
        // The scale comes from the size of the renderer's target, so the overlay fits what is
        // being drawn to.
        const float ppu = screen.y / (2.0f * std::max(cam->orthographicSize, 1e-6f));
        auto toScreen = [&](Vec2 w) {
            return Vec2{(w.x - camPos.x) * ppu + screen.x * 0.5f, (w.y - camPos.y) * ppu + screen.y * 0.5f};
        };
        for (const Line& l : lines_) renderer.drawLine(toScreen(l.a), toScreen(l.b), l.color, 2.0f);
        for (const Circle& c : circles_) renderer.drawCircle(toScreen(c.center), c.radius * ppu, c.color, 2.0f);
    }
    // The lists are emptied even when no camera was found, so shapes do not pile up from frame to
    // frame.
    clear();
}

}  // namespace eng
