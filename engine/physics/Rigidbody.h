#pragma once
// A rigid body. Colliders on its object and on descendants without a body of their own attach
// to it. The public fields are the scene values; changing one at run time takes effect before
// the next physics step (setBodyType applies at once).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace eng {

class PhysicsWorld;

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;           // kilograms, spread over the attached colliders
    float gravityScale = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    bool fixedRotation = false;
    bool continuous = false;     // continuous collision against other moving bodies (fast bodies)

    // World units per second. Setting the velocity of a static body does nothing.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    // A force acting through the next physics step only (cleared after it). Ignored on static
    // and kinematic bodies.
    void addForce(Vec2 force);
    // An instant change of momentum (force times time).
    void addImpulse(Vec2 impulse);

    // Switching to Static freezes the body where it is (its velocity is lost); switching back to
    // Dynamic lets gravity and forces act again.
    void setBodyType(BodyType type);

    // World position of the body; setPosition teleports it (and its object) at once.
    Vec2 position() const;
    void setPosition(Vec2 p);
    float rotation() const;  // degrees

    // True once the body exists in a physics world.
    bool simulated() const { return body_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* physics_ = nullptr;
    b2Body* body_ = nullptr;
    uint32_t syncedChange_ = 0;
    Vec2 pendingVelocity_;
    float pendingAngularVelocity_ = 0.0f;
    // The values last handed to the simulation, compared each step against the fields.
    BodyType appliedType_ = BodyType::Dynamic;
    float appliedMass_ = 0.0f;
    float appliedGravityScale_ = 0.0f;
    float appliedLinearDamping_ = 0.0f;
    float appliedAngularDamping_ = 0.0f;
    bool appliedFixedRotation_ = false;
    bool appliedContinuous_ = false;
};

}  // namespace eng
