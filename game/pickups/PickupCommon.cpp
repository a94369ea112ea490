#include "game/pickups/PickupCommon.h"

#include "engine/physics/Collider.h"
#include "game/run/Player.h"

bool enteredByBall(const eng::Collider& other) {
    return other.gameObject().getComponent<Player>() != nullptr;
}
