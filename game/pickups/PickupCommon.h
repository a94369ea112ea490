#pragma once
// What the pickups and hazards share: the ball is the object that carries a Player component on
// the entering collider's own object (not a parent's); the traps turn at their boundaries.
namespace eng {
class Collider;
}

bool enteredByBall(const eng::Collider& other);

// A patrolling trap's horizontal direction this frame (+1 or -1): it turns round at or beyond a
// boundary and otherwise keeps going the way movingRight says.
float patrolDirection(float x, float leftBoundary, float rightBoundary, bool& movingRight);
