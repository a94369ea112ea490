#include "game/pickups/IceWarning.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/ui.h"

ENG_REGISTER_COMPONENT(IceWarning, [](auto& t) {
    t.field("marker", &IceWarning::marker);
    t.field("showLead", &IceWarning::showLead);
    t.field("tipBelow", &IceWarning::tipBelow);
    t.field("inset", &IceWarning::inset);
    t.field("markerScale", &IceWarning::markerScale);
    t.field("clearOf", &IceWarning::clearOf);
    t.field("clearGap", &IceWarning::clearGap);
});

namespace {
// Closing speeds below this count as this: a spike hanging still above the view is still
// announced before the view reaches it.
constexpr float kMinClosing = 0.5f;
constexpr float kPi = 3.14159265f;
constexpr float kPulse = 0.12f;  // the marker's size swings this fraction either way
}  // namespace

void IceWarning::onSceneStart() {
    if (eng::SceneObject* m = marker.get()) m->setActive(false);
}

void IceWarning::onFrame() {
    eng::SceneObject* m = marker.get();
    eng::Camera* camera = eng::Camera::main(world());
    if (!m || !camera) return;
    const float dt = world().time().delta;
    const eng::Rect column = camera->column();
    const float top = camera->screenToWorld(eng::Vec2{column.x, column.y + column.height}).y;
    const eng::Vec3 p = transform().position();
    const float tip = p.y - tipBelow;

    // How fast the spike and the view close in: its fall plus the view's rise.
    const float cameraY = camera->transform().position().y;
    const float rise = haveCamera_ && dt > 0.0f ? std::max(0.0f, (cameraY - lastCameraY_) / dt) : 0.0f;
    lastCameraY_ = cameraY;
    haveCamera_ = true;
    float fall = 0.0f;
    if (auto* body = sceneObject().getComponent<eng::Rigidbody>()) fall = std::max(0.0f, -body->velocity().y);
    const float closing = std::max(kMinClosing, fall + rise);

    if (tip <= top) passed_ = true;
    // Once up, the marker stays until the spike is in view, however the closing speed changes.
    const bool show = !passed_ && (showing_ || (tip - top) / closing <= showLead);
    if (show != showing_) {
        showing_ = show;
        m->setActive(show);
        shownFor_ = 0.0f;
    }
    if (!show) return;
    shownFor_ += dt;
    float y = top - inset;
    if (!clearOf.empty()) {
        const eng::SceneObject* strip = world().find(clearOf);
        const auto* rect = strip ? strip->getComponent<eng::RectTransform>() : nullptr;
        const auto* sprite = m->getComponent<eng::SpriteRenderer>();
        if (rect && sprite && strip->activeInHierarchy()) {
            const float below = camera->screenToWorld(eng::Vec2{column.x, rect->screenRect().y}).y;
            const float half = 0.5f * sprite->localSize().y * markerScale * (1.0f + kPulse);
            y = std::min(y, below - clearGap - half);
        }
    }
    // Over the spike's column, but kept whole inside the view where the spike falls by a wall.
    float x = p.x;
    if (const auto* sprite = m->getComponent<eng::SpriteRenderer>()) {
        const float half = 0.5f * sprite->localSize().x * markerScale * (1.0f + kPulse);
        const float left = camera->screenToWorld(eng::Vec2{column.x, column.y}).x + half;
        const float right = camera->screenToWorld(eng::Vec2{column.x + column.width, column.y}).x - half;
        if (left <= right) x = std::clamp(x, left, right);
    }
    m->transform().setPosition(eng::Vec3{x, y, p.z});
    // Pulses about twice a second, four times once the spike is a second away.
    const float left = (tip - top) / closing;
    const float hz = left < 1.0f ? 4.0f : 2.0f;
    const float s = 1.0f + kPulse * std::sin(2.0f * kPi * hz * shownFor_);
    m->transform().setLocalScale(markerScale * s);
}
