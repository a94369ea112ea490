#pragma once
// What a collider's components receive in onCollisionStart: the contact as seen from their side.
#include "engine/core/Math.h"

namespace eng {

class Collider;
class SceneObject;
class Rigidbody;

struct Collision {
    Collider* collider = nullptr;         // the other collider
    SceneObject* otherObject = nullptr;    // the other collider's own scene object
    Rigidbody* otherRigidbody = nullptr;  // the body the other collider is attached to, if any
    // Unit normal pointing from the other collider toward this one: a ball landing on a floor
    // gets (0, 1).
    Vec2 normal;
    Vec2 point;  // world position of the contact (the middle of a two-point contact)
    // This side's velocity minus the other side's at the contact point, taken before the step
    // resolved the contact (so a ball falling onto a floor sees a negative y).
    Vec2 relativeVelocity;
};

}  // namespace eng
