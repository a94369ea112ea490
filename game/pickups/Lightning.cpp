/*
 * Hands the ball's touch to the run controller as an effect and an activation, then destroys the
 * pickup.
 */
#include "game/pickups/Lightning.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(Lightning, [](auto&) {});

void Lightning::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    // Without a controller the pickup stays, so it isn't used up for nothing.
    if (!gc) return;
    gc->createLightningParticle(transform().position().xy());
    gc->activateLightning();
    world().destroy(sceneObject());
}
