// Pins how rigid bodies move: forces over one step, gravity scale, freezing by body type,
// moves from code, child colliders joining a parent's body, mass and scene fields.
#include <nlohmann/json.hpp>

#include "engine/scene/Json.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/LoadContext.h"
#include "physics_fixture.h"

namespace {

using namespace physics_test;
using eng::BodyType;
using eng::Vec2;

// A row holds only inputs. The expected velocity is worked out in the test from force and mass, so
// a new row needs no result of its own.
struct ForceCase {
    const char* name;
    float mass;
    // When false the body has no shape at all, so the mass field alone has to decide how it
    // answers a force.
    bool withCollider;
    Vec2 force;
};

class ForceTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceTest, ForceForOneStepChangesVelocityByForceTimesStepOverMass) {
    const ForceCase& p = GetParam();
    auto& o = world.createObject("body");
    auto& rb = o.addComponent<eng::Rigidbody>();
    // Gravity would add its own change to the y velocity on each step, so it is switched off to
    // leave the force as the only cause.
    rb.mass = p.mass;
    rb.gravityScale = 0.0f;
    rb.angularDamping = 0.0f;
    if (p.withCollider) {
        auto& c = o.addComponent<eng::BoxCollider>();
        c.size = {0.5f, 2.0f};
        // The box sits off the object's origin, so the case also checks that an uneven shape does
        // not disturb the linear velocity.
        c.offset = {0.3f, 0.0f};
    }
    step();  // settle the fields
    rb.setVelocity({1.0f, -1.0f});
    rb.addForce(p.force);
    step();
    // With the 0.02 s step, NoShapeMass2 gains 10 * 0.02 / 2 = 0.1 in x and 4 * 0.02 / 2 = 0.04 in
    // y, ending at (1.1, -0.96). HeavyBox gains only 35.8 * 0.02 / 40 = 0.0179 in x.
    const Vec2 expected = Vec2{1.0f, -1.0f} + p.force * (eng::Time::kFixedDelta / p.mass);
    EXPECT_NEAR(rb.velocity().x, expected.x, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, expected.y, 1e-5f);
    // The force was for that step only.
    step(3);
    EXPECT_NEAR(rb.velocity().x, expected.x, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, expected.y, 1e-5f);
    // And the body moved by its velocity: the transform follows the body.
    EXPECT_NEAR(o.transform().position().x, rb.position().x, 1e-6f);
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Masses, ForceTest,
                         ::testing::Values(ForceCase{"NoShapeMass2", 2.0f, false, {10.0f, 4.0f}},
                                           ForceCase{"OffsetBoxHalfKilo", 0.5f, true, {-3.0f, 7.0f}},
                                           ForceCase{"HeavyBox", 40.0f, true, {35.8f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ForceAddedInPhysicsStepActsInThatStep) {
    struct Pusher : eng::Component {
        eng::Rigidbody* rb = nullptr;
        void onPhysicsStep() override { rb->addForce({5.0f, 0.0f}); }
    };
    auto& o = ball("b", {0, 0});
    auto& rb = *o.getComponent<eng::Rigidbody>();
    rb.gravityScale = 0.0f;
    // The pointer must be set before the first step, since onPhysicsStep uses it without a null
    // check.
    o.addComponent<Pusher>().rb = &rb;
    step(4);  // the first frame starts the pusher before its first step
    // Each step adds 5 * 0.02 = 0.1, so four steps give 0.4. A force held over to the following
    // step would leave only 0.3 here.
    EXPECT_NEAR(rb.velocity().x, 4 * 5.0f * 0.02f, 1e-5f);
}

TEST_F(PhysicsTest, GravityScaleZeroFloatsAndOneFallsAtG) {
    auto& floating = ball("floating", {0, 0});
    auto& falling = ball("falling", {5, 0});
    floating.getComponent<eng::Rigidbody>()->gravityScale = 0.0f;
    step(10);
    EXPECT_FLOAT_EQ(floating.transform().position().y, 0.0f);
    EXPECT_FLOAT_EQ(floating.getComponent<eng::Rigidbody>()->velocity().y, 0.0f);
    // Ten steps of 0.02 s make 0.2 s, hence -1.962. In the position check below, step n moves the
    // body by n * 9.81 * 0.02 * 0.02, and 1 + 2 + ... + 10 = 55, about -0.216 in all. Moving
    // before updating the velocity would give 45 instead of 55.
    EXPECT_NEAR(falling.getComponent<eng::Rigidbody>()->velocity().y, -9.81f * 0.2f, 1e-4f);
    // Semi-implicit Euler: the velocity is updated first, then moves the body.
    EXPECT_NEAR(falling.transform().position().y, -9.81f * 0.02f * 0.02f * 55.0f, 1e-4f);
    EXPECT_EQ(physics.gravity(), (Vec2{0.0f, -9.81f}));
}

TEST_F(PhysicsTest, StaticFreezesBodyAndDynamicResumes) {
    auto& o = ball("b", {0, 0});
    auto& rb = *o.getComponent<eng::Rigidbody>();
    step(5);
    ASSERT_LT(rb.velocity().y, -0.5f);
    // No step follows before the checks below, so the call itself has to stop the body and zero
    // its velocity.
    rb.setBodyType(BodyType::Static);
    const float frozenY = o.transform().position().y;
    EXPECT_EQ(rb.velocity(), (Vec2{0, 0}));
    // Pushes and velocities given to a static body must be dropped, not stored. The check after
    // resuming would show any that were kept.
    for (int i = 0; i < 5; ++i) {
        rb.addForce({0, 500});
        rb.setVelocity({3, 3});
        step();
    }
    EXPECT_EQ(o.transform().position().y, frozenY);
    EXPECT_EQ(rb.velocity(), (Vec2{0, 0}));

    rb.setBodyType(BodyType::Dynamic);
    step(5);
    EXPECT_LT(o.transform().position().y, frozenY);
    // Five steps of gravity from rest give -0.981. The speed from before the freeze, or the forces
    // of 500 added during it, would make this differ.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.1f, 1e-4f);
}

TEST_F(PhysicsTest, BodyTypeFieldWrittenDirectlyAppliesBeforeNextStep) {
    auto& o = ball("b", {0, 0});
    auto& rb = *o.getComponent<eng::Rigidbody>();
    // This writes the plain field instead of calling setBodyType, as loading a scene does, so the
    // step has to notice the change by itself.
    rb.bodyType = BodyType::Kinematic;
    // If the new type were taken up only after this step, the ball would first fall about 0.004,
    // more than the tolerance of the position check allows.
    step();
    rb.setVelocity({0, 2});
    step(5);
    // Kinematic: no gravity, moves by its velocity, and writes its pose back.
    EXPECT_NEAR(o.transform().position().y, 2.0f * 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(rb.velocity().y, 2.0f);
}

TEST_F(PhysicsTest, FreezeAndResumeOnAFloorDoesNotStartTheContactAgain) {
    box("floor", {0, -1}, {10, 1});
    auto& b = ball("b", {0, 0});
    auto& probe = b.addComponent<ContactProbe>();
    // The ball's bottom starts at -0.25 and the floor's top is at -0.5, so 60 steps (1.2 s) are
    // ample for it to land and settle.
    step(60);
    ASSERT_EQ(probe.collidedWith.size(), 1u);
    auto& rb = *b.getComponent<eng::Rigidbody>();
    // Changing the body type must keep the existing contact. If it were dropped and made anew, the
    // probe would record the floor a second time.
    rb.setBodyType(BodyType::Static);
    step(10);
    rb.setBodyType(BodyType::Dynamic);
    step(10);
    EXPECT_EQ(probe.collidedWith.size(), 1u);
    EXPECT_NEAR(b.transform().position().y, -0.25f, 0.02f);  // resting on the floor's top
}

TEST_F(PhysicsTest, MovingTransformFromCodeMovesTheBody) {
    // A dynamic body is teleported and keeps its velocity.
    auto& b = ball("b", {0, 0});
    auto& rb = *b.getComponent<eng::Rigidbody>();
    rb.gravityScale = 0.0f;
    rb.setVelocity({1, 0});
    step();
    // The transform is changed between steps, so the next step must take it into the body before
    // simulating. Otherwise writing the body's pose back would undo the move.
    b.transform().setPosition(Vec2{10, 5});
    step();
    EXPECT_NEAR(rb.position().x, 10.0f + 0.02f, 1e-4f);
    EXPECT_NEAR(rb.position().y, 5.0f, 1e-5f);
    EXPECT_NEAR(b.transform().position().x, 10.02f, 1e-4f);
    EXPECT_FLOAT_EQ(rb.velocity().x, 1.0f);

    // A collider without a body (implicit static) follows its transform: a query finds it there.
    auto& wall = box("wall", {0, 0}, {1, 1});
    // No step runs between these moves and queries, so a query has to pick up changed transforms
    // itself.
    EXPECT_EQ(physics.overlapCircle({0, 0}, 0.1f).size(), 1u);
    wall.transform().setPosition(Vec2{-20, 0});
    EXPECT_TRUE(physics.overlapCircle({0, 0}, 0.1f).empty());
    EXPECT_EQ(physics.overlapCircle({-20, 0}, 0.1f).size(), 1u);

    // Moving a parent moves a child's own body.
    auto& parent = world.createObject("parent");
    auto& child = ball("child", {3, 3});
    child.setParent(&parent);
    // A kinematic child does not fall, so only the parent's move can change its height: 3 - 4 =
    // -1.
    child.getComponent<eng::Rigidbody>()->bodyType = BodyType::Kinematic;
    step();
    parent.transform().setPosition(Vec2{0, -4});
    step();
    EXPECT_NEAR(child.getComponent<eng::Rigidbody>()->position().y, -1.0f, 1e-4f);
}

TEST_F(PhysicsTest, ChildColliderJoinsTheParentsBody) {
    auto& parent = world.createObject("parent");
    parent.transform().setPosition(Vec2{1, 2});
    auto& rb = parent.addComponent<eng::Rigidbody>();
    rb.gravityScale = 0.0f;
    auto& child = world.createObject("child", &parent);
    child.transform().setLocalPosition({2, 0, 0});
    auto& box = child.addComponent<eng::BoxCollider>();
    box.size = {0.5f, 0.5f};
    EXPECT_EQ(box.attachedRigidbody(), &rb);
    // One body in all: the child's box must not also get an implicit static body of its own.
    EXPECT_EQ(physics.bodyCount(), 1);

    rb.setVelocity({0, -5});
    step(10);
    // The child's shape moved with the body: it is found 2 units right of the parent.
    const Vec2 parentAt = parent.transform().position().xy();
    EXPECT_NEAR(parentAt.y, 2.0f - 1.0f, 1e-4f);
    auto hits = physics.overlapCircle(parentAt + Vec2{2, 0}, 0.1f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], &box);
    // The parent has no shape itself, and the child's box begins 1.75 units to its right, out of
    // reach of this circle.
    EXPECT_TRUE(physics.overlapCircle(parentAt, 0.1f).empty());
    EXPECT_NEAR(child.transform().position().y, parentAt.y, 1e-5f);
}

TEST_F(PhysicsTest, ColliderAddedBeforeItsBodyMovesOntoIt) {
    auto& o = world.createObject("o");
    auto& c = o.addComponent<eng::CircleCollider>();
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
    EXPECT_EQ(physics.bodyCount(), 1);  // its implicit static body
    auto& rb = o.addComponent<eng::Rigidbody>();
    EXPECT_EQ(c.attachedRigidbody(), &rb);
    // The count stays at one because the implicit static body goes when the shape moves to the new
    // one; a leftover would make two.
    EXPECT_EQ(physics.bodyCount(), 1);
    step(5);
    EXPECT_LT(o.transform().position().y, 0.0f);  // it falls: the shape is on the dynamic body
}

TEST_F(PhysicsTest, DestroyingAndDeactivatingRemoveBodiesAtOnce) {
    auto& parent = ball("parent", {0, 0});
    auto& child = box("child", {0, 0}, {1, 1});
    child.setParent(&parent);
    box("lone", {5, 5}, {1, 1});
    step();  // the re-parented box leaves its own static body for the parent's
    EXPECT_EQ(child.getComponent<eng::BoxCollider>()->attachedRigidbody(), parent.getComponent<eng::Rigidbody>());
    // The two bodies are the parent's, now carrying both shapes, and the static one of "lone".
    EXPECT_EQ(physics.bodyCount(), 2);
    // Destroying the parent takes its child along, and both shapes must be gone from queries
    // before any further step.
    world.destroy(parent);
    EXPECT_EQ(physics.bodyCount(), 1);
    EXPECT_TRUE(physics.overlapCircle({0, 0}, 1.0f).empty());
    step();  // the removal at frame end must not touch the freed shapes
    EXPECT_EQ(physics.bodyCount(), 1);

    auto& lone = *world.find("lone");
    // Deactivating takes the shape out of queries at once and activating puts it back, with no
    // step in between.
    lone.setActive(false);
    EXPECT_TRUE(physics.overlapCircle({5, 5}, 0.1f).empty());
    lone.setActive(true);
    EXPECT_EQ(physics.overlapCircle({5, 5}, 0.1f).size(), 1u);
}

TEST_F(PhysicsTest, SceneChangeRemovesTheOldScenesBodies) {
    world.loadScene(1, "Level 1", [&](eng::World& w) {
        auto& o = w.createObject("b");
        o.addComponent<eng::Rigidbody>();
        o.addComponent<eng::CircleCollider>();
        box("wall", {3, 0}, {1, 1});
    });
    EXPECT_EQ(physics.bodyCount(), 2);
    step(3);
    // The new scene is empty, so a body still counted afterwards could only be left over from
    // Level 1. The steps that follow check that nothing still refers to the removed ones.
    world.loadScene(2, "Level 2", [](eng::World&) {});
    EXPECT_EQ(physics.bodyCount(), 0);
    step(3);
}

TEST(PhysicsLifetime, EitherSideMayGoFirst) {
    {
        eng::World world;
        {
            // Declared in the inner block, the simulation is destroyed before the world.
            eng::PhysicsWorld physics;
            physics.install(world);
            world.createObject("b").addComponent<eng::Rigidbody>();
            world.find("b")->addComponent<eng::BoxCollider>();
            // The world lives on, so it must give up both its system entry and its service pointer
            // before the simulation they point to is destroyed.
            world.removeSystem(&physics);
            world.setService<eng::PhysicsWorld>(nullptr);
        }
        // The components outlived the simulation and are destroyed without it.
    }
    {
        // The opposite order: the world goes first, and its components must take their bodies out
        // of the simulation that remains.
        eng::PhysicsWorld physics;
        {
            eng::World world;
            physics.install(world);
            world.createObject("b").addComponent<eng::Rigidbody>();
            world.find("b")->addComponent<eng::BoxCollider>();
            EXPECT_EQ(physics.bodyCount(), 1);
        }
        EXPECT_EQ(physics.bodyCount(), 0);
    }
}

TEST_F(PhysicsTest, ScaleMultipliesShapes) {
    auto& o = box("wide", {0, 0}, {1, 1});
    o.transform().setLocalScale(Vec2{4, 1});
    auto& c = world.createObject("c");
    c.transform().setLocalScale(3.0f);
    c.transform().setPosition(Vec2{10, 0});
    c.addComponent<eng::CircleCollider>().radius = 0.5f;
    // A width of 1 scaled by 4 reaches x = 2, so 1.9 is inside. The height is unscaled and ends at
    // 0.5, so the next circle, whose lowest point is 0.55, misses.
    EXPECT_EQ(physics.overlapCircle({1.9f, 0}, 0.05f).size(), 1u);
    EXPECT_TRUE(physics.overlapCircle({0, 0.6f}, 0.05f).empty());
    // The radius becomes 0.5 * 3 = 1.5, putting the edge at 11.5. The circle at 11.4 overlaps it,
    // while the one at 11.6 reaches back only to 11.55.
    EXPECT_EQ(physics.overlapCircle({11.4f, 0}, 0.05f).size(), 1u);
    EXPECT_TRUE(physics.overlapCircle({11.6f, 0}, 0.05f).empty());
}

TEST_F(PhysicsTest, SetSizeRebuildsTheBox) {
    auto& o = box("wall", {0, 0}, {1, 1});
    auto& c = *o.getComponent<eng::BoxCollider>();
    EXPECT_TRUE(physics.overlapCircle({2, 0}, 0.1f).empty());
    // The half width grows from 0.5 to 2.5, so the same query at x = 2 now hits, without a step
    // first.
    c.setSize({5, 1});
    EXPECT_EQ(physics.overlapCircle({2, 0}, 0.1f).size(), 1u);
    // A ball now lands on the wider box where the small one was not.
    auto& b = ball("b", {2, 2});
    step(60);
    // The box's top is at 0.5 and the ball's radius is 0.25, so it rests at 0.75.
    EXPECT_NEAR(b.transform().position().y, 0.75f, 0.02f);
}

TEST(PhysicsSceneFields, ComponentsReadTheirFieldsByName) {
    const eng::TypeInfo* rbInfo = eng::TypeRegistry::global().component("Rigidbody");
    const eng::TypeInfo* boxInfo = eng::TypeRegistry::global().component("BoxCollider");
    const eng::TypeInfo* circleInfo = eng::TypeRegistry::global().component("CircleCollider");
    // A type missing from the registry stops the test here, before the pointers are dereferenced
    // below.
    ASSERT_TRUE(rbInfo && boxInfo && circleInfo);

    // The components stand alone, with no object or world, so reading fields must work before a
    // component is attached to anything.
    eng::Rigidbody rb;
    eng::LoadContext ctx("scene.json", "");
    auto json = eng::Json::parse(R"({"bodyType": "Kinematic", "mass": 2.5, "gravityScale": 0,
        "linearDamping": 0.5, "angularDamping": 1, "fixedRotation": true, "continuous": true})");
    ASSERT_TRUE(eng::readFields(*rbInfo, &rb, json, ctx)) << ctx.error();
    EXPECT_EQ(rb.bodyType, BodyType::Kinematic);
    EXPECT_FLOAT_EQ(rb.mass, 2.5f);
    // The default scale lets a body fall, as the gravity test shows, so a zero here proves that
    // the value was read.
    EXPECT_FLOAT_EQ(rb.gravityScale, 0.0f);
    EXPECT_FLOAT_EQ(rb.linearDamping, 0.5f);
    EXPECT_TRUE(rb.fixedRotation);
    EXPECT_TRUE(rb.continuous);

    eng::BoxCollider box;
    json = eng::Json::parse(R"({"isTrigger": true, "offset": [0, 1.5], "size": [5.6, 0.4],
        "friction": 0, "bounciness": 0.3})");
    ASSERT_TRUE(eng::readFields(*boxInfo, &box, json, ctx)) << ctx.error();
    EXPECT_TRUE(box.isTrigger);
    EXPECT_EQ(box.offset, (Vec2{0, 1.5f}));
    EXPECT_EQ(box.size, (Vec2{5.6f, 0.4f}));
    EXPECT_FLOAT_EQ(box.bounciness, 0.3f);

    eng::CircleCollider circle;
    ASSERT_TRUE(eng::readFields(*circleInfo, &circle, eng::Json::parse(R"({"radius": 0.3})"), ctx));
    EXPECT_FLOAT_EQ(circle.radius, 0.3f);

    // A fresh context keeps this expected failure apart from the successful reads above.
    eng::LoadContext bad("scene.json", "");
    EXPECT_FALSE(eng::readFields(*rbInfo, &rb, eng::Json::parse(R"({"bodyType": "Floating"})"), bad));
    // The message must quote the unknown value, so that whoever wrote the scene can find it.
    EXPECT_NE(bad.error().find("Floating"), std::string::npos) << bad.error();
}

}  // namespace
