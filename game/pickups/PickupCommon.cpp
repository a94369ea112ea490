/*
 * Holds the ball test and the turning rule used by the pickups and traps. The direction lives in
 * the caller's movingRight, which patrolDirection updates.
 */
#include "game/pickups/PickupCommon.h"

#include "engine/physics.h"
#include "game/run/Player.h"

bool enteredByBall(const eng::Collider& other) {
    return other.sceneObject().getComponent<Player>() != nullptr;
}

float patrolDirection(float x, float leftBoundary, float rightBoundary, bool& movingRight) {
    // With boundaries -3 and 3, x = 3.1 clears the flag and returns -1; at 2.9 it stays -1.
    if (x >= rightBoundary) {
        movingRight = false;
    } else if (x <= leftBoundary) {
        movingRight = true;
    }
    return movingRight ? 1.0f : -1.0f;
}
