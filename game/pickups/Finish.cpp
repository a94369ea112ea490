/*
 * Raises the run controller's enterFinishCollider, which CameraFollow reads; without a controller
 * nothing happens.
 */
#include "game/pickups/Finish.h"

#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(Finish, [](auto&) {});

void Finish::onTriggerEnter(eng::Collider&) {
    if (GameControl::instance) GameControl::instance->enterFinishCollider = true;
}
