/*
 * Ends a falling spike in one of two ways: a height check against the main camera's view each
 * physics step, or contact with the ball while lightningAbility is set. Contact without lightning
 * reports the ball's death and leaves the spike in place.
 */
#include "game/pickups/IceFalling.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(IceFalling, [](auto& t) {
    t.field("playerPosition", &IceFalling::playerPosition);
    t.field("bottomScreen", &IceFalling::bottomScreen);
});

void IceFalling::onPhysicsStep() {
    eng::Camera* camera = eng::Camera::main(world());
    if (!camera) return;
    // Measured anew each step because the camera moves. With the edge at y = -20, the spike goes
    // below -23.
    bottomScreen = eng::Vec2{0.0f, camera->screenToWorld(eng::Vec2{0.0f, 0.0f}).y};
    if (transform().position().y < bottomScreen.y - kRemoveBelowScreen) {
        world().destroy(sceneObject());
    }
}

void IceFalling::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    if (!gc) return;
    if (!gc->lightningAbility) {
        playerPosition = other.transform().position().xy();
        gc->playerDead(playerPosition);
        return;
    }
    gc->createIceSpikeBreakingParticle(transform().position().xy());
    world().destroy(sceneObject());
}
