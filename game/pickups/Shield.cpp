/*
 * Routes the ball's touch to the run controller, effect first and then activation, and finally
 * destroys the pickup.
 */
#include "game/pickups/Shield.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(Shield, [](auto&) {});

void Shield::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    // Without a controller nothing is spent: the pickup stays where it is.
    if (!gc) return;
    gc->createShieldParticle(transform().position().xy());
    gc->activateShield();
    world().destroy(sceneObject());
}
