#include "game/pickups/IceWarning.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"

ENG_REGISTER_COMPONENT(IceWarning, [](auto& t) {
    t.field("marker", &IceWarning::marker);
    t.field("showLead", &IceWarning::showLead);
    t.field("tipBelow", &IceWarning::tipBelow);
    t.field("inset", &IceWarning::inset);
    t.field("markerScale", &IceWarning::markerScale);
});

namespace {
// Closing speeds below this count as this: a spike hanging still above the view is still
// announced before the view reaches it.
constexpr float kMinClosing = 0.5f;
constexpr float kPi = 3.14159265f;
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
    m->transform().setPosition(eng::Vec3{p.x, top - inset, p.z});
    // Pulses about twice a second, four times once the spike is a second away.
    const float left = (tip - top) / closing;
    const float hz = left < 1.0f ? 4.0f : 2.0f;
    const float s = 1.0f + 0.12f * std::sin(2.0f * kPi * hz * shownFor_);
    m->transform().setLocalScale(markerScale * s);
}
