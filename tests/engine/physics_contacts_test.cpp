// Pins contact dispatch: trigger-enter and collision-start after the step, to both objects'
// components, never to an object destroyed or deactivated before its turn; and the circle query.
#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

namespace {

using namespace physics_test;
using eng::BodyType;
using eng::Vec2;

enum class TriggerBody { Implicit, Static, Kinematic };

struct TriggerCase {
    const char* name;
    TriggerBody body;
};

class TriggerTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, DynamicBallEnteringATriggerCallsBothSidesOnceAfterTheStep) {
    auto& trigger = box("trigger", {0, -1}, {2, 0.5f}, true);
    if (GetParam().body != TriggerBody::Implicit) {
        auto& rb = trigger.addComponent<eng::Rigidbody>();
        rb.bodyType = GetParam().body == TriggerBody::Static ? BodyType::Static : BodyType::Kinematic;
    }
    auto& triggerProbe = trigger.addComponent<ContactProbe>();
    auto& b = ball("ball", {0, 0});
    auto& ballProbe = b.addComponent<ContactProbe>();

    // Record the ball's pose as the callbacks see it: the step's result is already written back.
    struct PoseAtTrigger : eng::Component {
        float seenY = 1e9f;
        void onTriggerEnter(eng::Collider&) override { seenY = transform().position().y; }
    };
    auto& pose = b.addComponent<PoseAtTrigger>();

    step(40);
    ASSERT_EQ(triggerProbe.triggers, std::vector<std::string>{"ball"});
    ASSERT_EQ(ballProbe.triggers, std::vector<std::string>{"trigger"});
    EXPECT_TRUE(triggerProbe.collisions.empty());
    EXPECT_TRUE(ballProbe.collisions.empty());
    // The ball passes through: a trigger pushes nothing.
    EXPECT_LT(b.transform().position().y, -1.5f);

    // Both calls come right after the step in which the overlap began, before the next step.
    const auto& log = eventLog();
    auto firstTrigger = std::find_if(log.begin(), log.end(),
                                     [](const std::string& s) { return s.find(":trigger:") != std::string::npos; });
    ASSERT_NE(firstTrigger, log.end());
    ASSERT_GE(firstTrigger - log.begin(), 2);
    EXPECT_NE((firstTrigger - 1)->find(":step"), std::string::npos);
    EXPECT_NE((firstTrigger + 1)->find(":trigger:"), std::string::npos);
    // The ball's bottom (radius 0.25) had reached the trigger's top at -0.75.
    EXPECT_LE(pose.seenY - 0.25f, -0.75f);
    EXPECT_GT(pose.seenY - 0.25f, -0.75f - 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, TriggerTest,
                         ::testing::Values(TriggerCase{"ImplicitStatic", TriggerBody::Implicit},
                                           TriggerCase{"StaticBody", TriggerBody::Static},
                                           TriggerCase{"KinematicBody", TriggerBody::Kinematic}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, MovingKinematicTriggerMeetsABallAtRest) {
    box("floor", {0, -1}, {10, 1});
    auto& b = ball("ball", {0, -0.25f});
    auto& ballProbe = b.addComponent<ContactProbe>();
    auto& trigger = box("rising", {0, -3}, {2, 0.5f}, true);
    auto& rb = trigger.addComponent<eng::Rigidbody>();
    rb.bodyType = BodyType::Kinematic;
    auto& triggerProbe = trigger.addComponent<ContactProbe>();
    step();
    rb.setVelocity({0, 3});
    step(60);
    EXPECT_EQ(triggerProbe.triggers, std::vector<std::string>{"ball"});
    EXPECT_EQ(ballProbe.triggers, std::vector<std::string>{"rising"});
    EXPECT_EQ(ballProbe.collidedWith, std::vector<std::string>{"floor"});
}

TEST_F(PhysicsTest, CollisionStartCarriesNormalPointAndRelativeVelocityFromEachSide) {
    auto& floor = box("floor", {0, -1}, {10, 1});
    floor.tag = "Ground";
    auto& floorProbe = floor.addComponent<ContactProbe>();
    auto& b = ball("ball", {0.5f, 1.0f});
    auto& ballProbe = b.addComponent<ContactProbe>();
    step(100);  // falls, lands, bounces a little, rests

    ASSERT_EQ(ballProbe.collisions.size(), 1u);
    const eng::Collision& c = ballProbe.collisions[0];
    EXPECT_EQ(c.otherObject, &floor);
    EXPECT_EQ(c.otherObject->tag, "Ground");
    EXPECT_EQ(c.collider, floor.getComponent<eng::BoxCollider>());
    EXPECT_EQ(c.otherRigidbody, nullptr);
    EXPECT_NEAR(c.normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(c.point.x, 0.5f, 0.05f);
    EXPECT_NEAR(c.point.y, -0.5f, 0.05f);
    EXPECT_LT(c.relativeVelocity.y, -3.0f);  // it was falling at over 3 units per second

    ASSERT_EQ(floorProbe.collisions.size(), 1u);
    const eng::Collision& f = floorProbe.collisions[0];
    EXPECT_EQ(f.otherObject, &b);
    EXPECT_EQ(f.otherRigidbody, b.getComponent<eng::Rigidbody>());
    EXPECT_NEAR(f.normal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(f.relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);
}

TEST_F(PhysicsTest, ForceAddedInCollisionStartActsInTheNextStep) {
    struct Bouncer : eng::Component {
        void onCollisionStart(const eng::Collision&) override {
            getComponent<eng::Rigidbody>()->addForce({0, 300});
        }
    };
    box("floor", {0, -1}, {10, 1});
    auto& b = ball("ball", {0, 0});
    b.addComponent<Bouncer>();
    float highest = -1e9f;
    bool landed = false;
    for (int i = 0; i < 80; ++i) {
        step();
        const float y = b.transform().position().y;
        if (y < -0.2f) landed = true;
        if (landed) highest = std::max(highest, y);
    }
    // One step of 300 N on 1 kg: 6 units per second up, about 1.8 units of rise.
    EXPECT_GT(highest, 1.2f);
    EXPECT_LT(highest, 2.2f);
}

TEST_F(PhysicsTest, ChildColliderCallbacksGoToTheChildsObject) {
    auto& parent = ball("parent", {0, 0});
    auto& parentProbe = parent.addComponent<ContactProbe>();
    auto& feet = world.createObject("feet", &parent);
    feet.transform().setLocalPosition({0, -0.5f, 0});
    feet.addComponent<eng::BoxCollider>().size = {0.2f, 0.2f};
    auto& feetProbe = feet.addComponent<ContactProbe>();
    box("sensor", {0, -1.5f}, {4, 0.2f}, true);
    step(40);
    EXPECT_EQ(feetProbe.triggers.front(), "sensor");
    // The parent's own circle entered too; each object hears of its own collider only.
    EXPECT_EQ(parentProbe.triggers.front(), "sensor");
    EXPECT_EQ(feetProbe.triggers.size(), 1u);
    EXPECT_EQ(parentProbe.triggers.size(), 1u);
}

// Destroys its target in the onPhysicsStep of a given step (counted from 1).
struct DestroyInStep : eng::Component {
    eng::ObjectHandle target;
    int atStep = 0;
    int steps = 0;
    void onPhysicsStep() override {
        if (++steps == atStep && target) world().destroy(target);
    }
};

// Drops a ball into a trigger for 40 steps, destroying the trigger in the onPhysicsStep of step
// destroyAt (0: never). Returns the step after which the first trigger callback had come (0: none)
// and counts every trigger callback.
int dropIntoTrigger(int destroyAt, int& callbacks) {
    eventLog().clear();
    eng::PhysicsWorld physics;
    eng::World world;
    physics.install(world);
    auto& trigger = world.createObject("trigger");
    trigger.transform().setPosition(Vec2{0, -1});
    auto& shape = trigger.addComponent<eng::BoxCollider>();
    shape.size = {2, 0.5f};
    shape.isTrigger = true;
    trigger.addComponent<ContactProbe>();
    auto& b = world.createObject("ball");
    b.addComponent<eng::Rigidbody>();
    b.addComponent<eng::CircleCollider>().radius = 0.25f;
    b.addComponent<ContactProbe>();
    auto& killer = world.createObject("killer").addComponent<DestroyInStep>();
    killer.target = trigger.handle();
    killer.atStep = destroyAt;
    int first = 0;
    for (int i = 1; i <= 40; ++i) {
        world.frame(eng::Time::kFixedDelta);
        callbacks = static_cast<int>(std::count_if(eventLog().begin(), eventLog().end(), [](const std::string& e) {
            return e.find(":trigger:") != std::string::npos;
        }));
        if (callbacks > 0 && first == 0) first = i;
    }
    return first;
}

TEST(PhysicsDispatch, NoCallbacksForAnObjectDestroyedEarlierInTheFrame) {
    int callbacks = 0;
    const int enterStep = dropIntoTrigger(0, callbacks);
    ASSERT_GT(enterStep, 1);
    ASSERT_EQ(callbacks, 2);
    // Destroyed in the very step whose simulation would have reported the entry.
    EXPECT_EQ(dropIntoTrigger(enterStep, callbacks), 0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(PhysicsTest, FirstSideToHearOfAContactDestroyingTheOtherSilencesIt) {
    // Each side destroys the other on contact: whichever is called first wins, the other is
    // skipped, so exactly one callback arrives.
    auto& trigger = box("trigger", {0, -1}, {2, 0.5f}, true);
    trigger.addComponent<ContactProbe>().destroyOtherOnContact = true;
    ball("ball", {0, 0}).addComponent<ContactProbe>().destroyOtherOnContact = true;
    step(40);
    // One of the two probes is gone with its object; the shared log still tells.
    EXPECT_EQ(std::count_if(eventLog().begin(), eventLog().end(),
                            [](const std::string& e) { return e.find(":trigger:") != std::string::npos; }),
              1);

    // Deactivation in a callback silences the rest the same way.
    struct HideSelf : eng::Component {
        void onCollisionStart(const eng::Collision&) override { sceneObject().setActive(false); }
    };
    auto& floor = box("floor", {10, -1}, {4, 1});
    floor.addComponent<HideSelf>();
    auto& floorProbe = floor.addComponent<ContactProbe>();
    auto& b2 = ball("ball2", {10, 0});
    auto& ball2Probe = b2.addComponent<ContactProbe>();
    step(40);
    EXPECT_TRUE(floorProbe.collisions.empty());  // HideSelf ran first on the floor's object
    EXPECT_LE(ball2Probe.collisions.size(), 1u);
    EXPECT_LT(b2.transform().position().y, -1.0f);  // the floor is gone; the ball fell through
}

TEST_F(PhysicsTest, DeactivatedTriggerIsNotEnteredAndReactivationEntersAgain) {
    auto& trigger = box("zone", {0, 0}, {4, 4}, true);
    auto& probe = trigger.addComponent<ContactProbe>();
    auto& b = ball("ball", {0, 0});
    b.getComponent<eng::Rigidbody>()->gravityScale = 0.0f;
    step(2);
    ASSERT_EQ(probe.triggers.size(), 1u);
    trigger.setActive(false);
    step(2);
    trigger.setActive(true);
    step(2);
    EXPECT_EQ(probe.triggers.size(), 2u);
}

// ---------------------------------------------------------------- circle query

struct QueryCase {
    const char* name;
    Vec2 center;
    float radius;
    uint32_t mask;
    std::vector<std::string> expected;  // sorted names
};

class CircleQueryTest : public PhysicsTest, public ::testing::WithParamInterface<QueryCase> {
protected:
    void SetUp() override {
        // A 2x2 box at the origin on layer 0, a coin trigger (radius 0.3) at (3, 0) on layer 8
        // with its own body, a box rotated 45 degrees at (0, 5) on layer 8, and a hidden box.
        box("box", {0, 0}, {2, 2});
        auto& coin = world.createObject("coin");
        coin.layer = 8;
        coin.transform().setPosition(Vec2{3, 0});
        auto& rb = coin.addComponent<eng::Rigidbody>();
        rb.gravityScale = 0.0f;
        auto& cc = coin.addComponent<eng::CircleCollider>();
        cc.radius = 0.3f;
        cc.isTrigger = true;
        auto& diamond = box("diamond", {0, 5}, {2, 2});
        diamond.layer = 8;
        diamond.transform().setRotation(45.0f);
        box("hidden", {-3, 0}, {1, 1}).setActive(false);
    }
};

TEST_P(CircleQueryTest, FindsExactlyTheOverlappingActiveCollidersOnTheMask) {
    const QueryCase& p = GetParam();
    std::vector<std::string> names;
    for (eng::Collider* c : physics.overlapCircle(p.center, p.radius, p.mask)) names.push_back(c->sceneObject().name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, p.expected);
}

constexpr uint32_t kLayer8 = 1u << 8;
INSTANTIATE_TEST_SUITE_P(
    Cases, CircleQueryTest,
    ::testing::Values(
        QueryCase{"CoversBoxAndCoin", {1.5f, 0}, 1.3f, eng::PhysicsWorld::kAllLayers, {"box", "coin"}},
        QueryCase{"MaskExcludesBox", {1.5f, 0}, 1.3f, kLayer8, {"coin"}},
        QueryCase{"MaskExcludesCoin", {1.5f, 0}, 1.3f, 1u, {"box"}},
        QueryCase{"Miss", {1.5f, 0}, 0.1f, eng::PhysicsWorld::kAllLayers, {}},
        // Inside the box's bounding square but outside its corner: no hit.
        QueryCase{"BoxCornerMiss", {1.3f, 1.3f}, 0.4f, eng::PhysicsWorld::kAllLayers, {}},
        QueryCase{"BoxCornerHit", {1.3f, 1.3f}, 0.45f, eng::PhysicsWorld::kAllLayers, {"box"}},
        QueryCase{"CircleEdgeMiss", {3.0f, 0.75f}, 0.4f, eng::PhysicsWorld::kAllLayers, {}},
        QueryCase{"CircleEdgeHit", {3.0f, 0.65f}, 0.4f, eng::PhysicsWorld::kAllLayers, {"coin"}},
        // The diamond reaches 1.414 along the axes but only 1 along the diagonals.
        QueryCase{"RotatedTip", {0, 6.35f}, 0.05f, kLayer8, {"diamond"}},
        QueryCase{"RotatedFlank", {0.9f, 5.9f}, 0.05f, kLayer8, {}},
        QueryCase{"InactiveIgnored", {-3, 0}, 1.0f, eng::PhysicsWorld::kAllLayers, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, QuerySeesObjectsWhereTheirTransformsAreNow) {
    auto& coin = box("coin", {0, 0}, {0.5f, 0.5f}, true);
    coin.addComponent<eng::Rigidbody>().gravityScale = 0.0f;
    step();
    coin.transform().setPosition(Vec2{7, 7});
    std::vector<eng::Collider*> hits;
    physics.overlapCircle({7, 7}, 0.1f, eng::PhysicsWorld::kAllLayers, hits);
    EXPECT_EQ(hits.size(), 1u);
    coin.layer = 3;
    physics.overlapCircle({7, 7}, 0.1f, ~(1u << 3), hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
