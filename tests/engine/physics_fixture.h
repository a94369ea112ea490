/*
 * Builds a fresh world with physics installed for each test, with short ways to place objects in
 * it and advance it. A test places objects with ball and box, adds a ContactProbe where it wants
 * callbacks recorded, and calls step. The callbacks fill the probe's own lists and a log shared by
 * the probes, which also shows the order between objects. That log outlives a single test, so the
 * fixture's constructor empties it.
 */
#pragma once
// A world with a physics simulation, and a probe component that records contact callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

// Shared log of what happened, in order, across every probe of a test.
inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

class ContactProbe : public eng::Component {
public:
    std::vector<std::string> triggers;    // names of the objects of the entering colliders
    // Filled in step with collidedWith: the same index in both lists is the same contact.
    std::vector<eng::Collision> collisions;
    std::vector<std::string> collidedWith;
    bool destroyOtherOnContact = false;

    void onPhysicsStep() override { eventLog().push_back(sceneObject().name + ":step"); }
    void onTriggerEnter(eng::Collider& other) override {
        triggers.push_back(other.sceneObject().name);
        eventLog().push_back(sceneObject().name + ":trigger:" + other.sceneObject().name);
        // Comes after the names are copied, so the record does not depend on the destroyed object.
        if (destroyOtherOnContact) world().destroy(other.sceneObject());
    }
    void onCollisionStart(const eng::Collision& c) override {
        collisions.push_back(c);
        collidedWith.push_back(c.otherObject->name);
        eventLog().push_back(sceneObject().name + ":collision:" + c.otherObject->name);
        if (destroyOtherOnContact) world().destroy(*c.otherObject);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        physics.install(world);
        eventLog().clear();
    }

    // One frame of exactly one fixed step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(eng::Time::kFixedDelta);
    }

    eng::SceneObject& ball(const std::string& name, eng::Vec2 at, float radius = 0.25f) {
        auto& o = world.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<eng::Rigidbody>();
        o.addComponent<eng::CircleCollider>().radius = radius;
        return o;
    }

    // Unlike ball, this adds no Rigidbody.
    eng::SceneObject& box(const std::string& name, eng::Vec2 at, eng::Vec2 size, bool trigger = false) {
        auto& o = world.createObject(name);
        o.transform().setPosition(at);
        auto& b = o.addComponent<eng::BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return o;
    }

    eng::PhysicsWorld physics;
    // Declared after physics, so it is destroyed first, while the physics installed in it still
    // exists.
    eng::World world;
};

}  // namespace physics_test
