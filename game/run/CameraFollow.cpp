/*
 * Moves the camera in two phases once the run controller's playerFall is set: a descent at
 * constant speed, then a lock to the target's height. reachTargetCameraPosition marks the switch
 * and is reset only at scene start.
 */
#include "game/run/CameraFollow.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(CameraFollow, [](auto& t) {
    t.field("target", &CameraFollow::target);
    t.field("smoothingCameraPositionSpeed", &CameraFollow::smoothingCameraPositionSpeed);
});

namespace {
constexpr float kCameraBelowTarget = 4.0f;
constexpr float kCameraZ = -10.0f;
}  // namespace

void CameraFollow::onSceneStart() { reachTargetCameraPosition = false; }

void CameraFollow::onFrame() {
    GameControl* gc = GameControl::instance.get();
    if (!gc || !gc->playerFall) return;
    const float dt = world().time().delta;

    if (!reachTargetCameraPosition) {
        float y = transform().position().y;
        if (gc->lightningAbility || gc->lightningAbilityBuffer) {
            // The sign of lightningSpeed matters: with a smoothing speed of 5, a value of -3
            // descends at 8 units per second and 3 at 2.
            y -= (smoothingCameraPositionSpeed - gc->lightningSpeed) * dt;
        } else {
            y -= smoothingCameraPositionSpeed * dt;
        }
        transform().setPosition(eng::Vec3{0.0f, y, kCameraZ});
    }
    eng::SceneObject* followed = target.get();
    if (!followed) return;
    const float targetY = followed->transform().position().y;
    // Tested after the descent step, so an overshoot is corrected in the same frame. With the
    // target at y = -10, a camera at -14.2 is set to -14.
    if (transform().position().y <= targetY - kCameraBelowTarget) reachTargetCameraPosition = true;
    if (!gc->enterFinishCollider && reachTargetCameraPosition) {
        transform().setPosition(eng::Vec3{0.0f, targetY - kCameraBelowTarget, kCameraZ});
    }
}
