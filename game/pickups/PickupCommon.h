#pragma once
// What the pickups and hazards share: the ball is the object that carries a Player component on
// the entering collider's own object (not a parent's).
namespace eng {
class Collider;
}

bool enteredByBall(const eng::Collider& other);
