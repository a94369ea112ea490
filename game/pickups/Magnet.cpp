/*
 * Passes the ball's touch on to the run controller, which gets the effect's position and the
 * activation before the pickup is destroyed.
 */
#include "game/pickups/Magnet.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(Magnet, [](auto&) {});

void Magnet::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    // With no controller the pickup is left in place.
    if (!gc) return;
    gc->createMagnetParticle(transform().position().xy());
    gc->activateMagnet();
    world().destroy(sceneObject());
}
