#include "game/pickups/Finish.h"

#include "engine/scene/FieldCodec.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(Finish, [](auto&) {});

void Finish::onTriggerEnter(eng::Collider&) {
    if (GameControl::instance) GameControl::instance->enterFinishCollider = true;
}
