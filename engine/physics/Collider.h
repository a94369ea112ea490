#pragma once
// Base of the box and circle colliders. A collider attaches to the nearest Rigidbody on its own
// object or up its hierarchy; without one it gets an implicit static body of its own. A trigger
// (isTrigger) detects overlaps without pushing anything.
//
// Callbacks go to the components of the collider's own scene object, after the physics step in
// which the contact began: onCollisionStart for two solid colliders, onTriggerEnter on both sides
// when either is a trigger. The object's tag and layer (0..31) are those of its SceneObject.
//
// Size, radius, offset and the object's scale may change at run time; the shape is rebuilt
// before the next step (setSize / setRadius rebuild at once). An inactive collider takes no part
// in the simulation or in queries.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;

namespace eng {

class PhysicsWorld;
class Rigidbody;

enum class ColliderShape { Box, Circle };

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;
    Vec2 offset;              // centre of the shape in the object's local space (scaled with it)
    float friction = 0.4f;
    float bounciness = 0.0f;  // restitution, 0 (no bounce) to 1

    virtual ColliderShape shape() const = 0;

    // The body this collider moves with; nullptr for an implicit static body (or none yet).
    Rigidbody* attachedRigidbody() const { return attached_; }
    // True while the collider has a shape in the simulation (active, physics world present).
    bool simulated() const { return fixture_ != nullptr; }
    // Exact test of the shape as simulated (world space) against a circle.
    bool overlapsCircle(Vec2 center, float radius) const;
    // World-space centre of the simulated shape.
    Vec2 worldCenter() const;

    void onEnable() override;
    void onDisable() override;

protected:
    // Subclasses call this after changing their shape's size: rebuilds it now if simulated.
    void shapeChanged();
    // Full size of a box, or (radius, radius) for a circle, before scaling.
    virtual Vec2 shapeExtent() const = 0;

private:
    friend class PhysicsWorld;
    PhysicsWorld* physics_ = nullptr;
    bool listed_ = false;  // in the physics world's list of colliders (no search on each attach)
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;
    Rigidbody* attached_ = nullptr;
    uint32_t seenChange_ = 0;  // the transform's change count when last looked at
    // The shape as built, in the body's frame: centre, angle (radians), half size or radius.
    Vec2 builtCenter_;
    float builtAngle_ = 0.0f;
    Vec2 builtHalf_;
    bool builtTrigger_ = false;
    float builtFriction_ = 0.0f;
    float builtBounciness_ = 0.0f;
};

}  // namespace eng
