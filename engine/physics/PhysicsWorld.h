#pragma once
// The 2D physics simulation of a World: a System and a service.
//
//   eng::PhysicsWorld physics;
//   physics.install(world);  // world.addSystem(&physics) and world.setService<PhysicsWorld>()
//
// Each fixed step (World phase 3, after every onPhysicsStep):
//   1. bodies whose transform was changed from code since the last step are moved there
//      (dynamic bodies too: a teleport that keeps the velocity); changed Rigidbody fields and
//      collider sizes are applied;
//   2. one simulation step of dt (8 velocity and 3 position iterations), gravity (0, -9.81);
//   3. moving bodies write their pose back to their transforms (not counted as a move from
//      code); forces added for the step are cleared;
//   4. the contacts that began during the step are delivered: onCollisionStart(Collision) to
//      the components of each solid collider's own object, onTriggerEnter(other collider) to
//      both objects when either collider is a trigger. Nothing is called from inside the
//      simulation. An object destroyed or deactivated before its turn (by an earlier callback)
//      is skipped.
// Contacts arise only where at least one of the two bodies is dynamic.
//
// Destroying an object removes its bodies and shapes at once. Either this object or the World
// may be destroyed first, but the World must not run frames once this object is gone.
//
// The simulation never sleeps, so bodies moved from code always meet what they are moved into.
// Switching a body's type (a pause that makes it static, then dynamic again) does not report
// the contacts it already had a second time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"

namespace eng {

class Collider;
class Rigidbody;
class World;

class PhysicsWorld : public System {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Registers as a system and as the world's PhysicsWorld service.
    void install(World& world);

    Vec2 gravity() const;
    void setGravity(Vec2 g);

    // Every active collider (triggers included) whose shape overlaps the circle and whose
    // object's layer is in layerMask (bit n = layer n). Exact for boxes and circles.
    std::vector<Collider*> overlapCircle(Vec2 center, float radius, uint32_t layerMask = kAllLayers);
    // The same, into a caller's vector (cleared first) so a steady frame need not allocate.
    void overlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<Collider*>& out);

    // Number of bodies in the simulation (implicit static bodies included); for tests and stats.
    int bodyCount() const;

    // System hooks.
    void physicsStep(World& world, float dt) override;
    void objectDestroyed(SceneObject& object) override;
    void sceneUnloaded(World& world) override;

    // Used by the components.
    void enableBody(Rigidbody& rb);
    void disableBody(Rigidbody& rb);
    void forgetBody(Rigidbody& rb);
    void syncBodyNow(Rigidbody& rb);
    void attachCollider(Collider& c);
    void detachCollider(Collider& c);
    void forgetCollider(Collider& c);

private:
    struct Impl;
    void syncFromTransforms();
    void applyBodySettings(Rigidbody& rb, bool force);
    void applyMass(Rigidbody& rb);
    void destroyBody(Rigidbody& rb);
    void refreshCollider(Collider& c);
    void writeBack();
    void deliver();
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
