// Pins the frame contract: lifecycle order, activation, deferred destroy, handles, the
// instance helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Instance.h"
#include "engine/core/World.h"

namespace {

// Runs a World through loads, frames and destruction and compares the order in which components
// are called back. Probe appends "tag:event" strings to this shared log, and tests clear it midway
// to look at one step alone. The log is global while each test gets its own World, so the fixture
// empties it in SetUp, which also drops what an earlier test left. Controller covers the
// single-instance helper, whose static state outlives a World as well.
std::vector<std::string> gLog;

class Probe : public eng::Component {
public:
    // The tag is passed to the constructor because onCreate can run inside addComponent, before
    // the caller has the component to set anything on it.
    explicit Probe(std::string tagIn = "p") : tag(std::move(tagIn)) {}
    std::string tag;
    void onCreate() override { gLog.push_back(tag + ":create"); }
    void onSceneStart() override { gLog.push_back(tag + ":start"); }
    void onEnable() override { gLog.push_back(tag + ":enable"); }
    void onDisable() override { gLog.push_back(tag + ":disable"); }
    void onFrame() override { gLog.push_back(tag + ":frame"); }
    void onPhysicsStep() override { gLog.push_back(tag + ":physics"); }
    void onDestroy() override { gLog.push_back(tag + ":destroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    eng::World world;
};

TEST_F(LifecycleTest, SceneLoadCreatesAllThenStartsAllThenFrames) {
    world.loadScene(1, "Level 1", [](eng::World& w) {
        w.createObject("a").addComponent<Probe>("a");
        w.createObject("b").addComponent<Probe>("b");
        auto& off = w.createObject("off");
        // Deactivated before the component is added; in the other order the probe would be created
        // and enabled at once.
        off.setActive(false);
        off.addComponent<Probe>("off");
    });
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable", "a:start",
                                              "b:start"}));
    gLog.clear();
    // Start callbacks already ran inside loadScene, so none appear in this frame. 0.02 s is just
    // enough for one physics step, which comes before the frame callbacks.
    world.frame(0.02f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:physics", "b:physics", "a:frame", "b:frame"}));
    EXPECT_EQ(world.sceneName(), "Level 1");
    EXPECT_EQ(world.sceneIndex(), 1);
}

TEST_F(LifecycleTest, RuntimeObjectCreatesAtOnceAndStartsBeforeItsFirstFrame) {
    // Gets the world running first, so the object below joins between frames rather than through a
    // scene load.
    world.frame(0.005f);
    auto& o = world.createObject("late");
    o.addComponent<Probe>("late");
    EXPECT_EQ(gLog, (std::vector<std::string>{"late:create", "late:enable"}));
    gLog.clear();
    world.frame(0.005f);  // under a physics step in all: no step yet
    EXPECT_EQ(gLog, (std::vector<std::string>{"late:start", "late:frame"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedAndStartedOnFirstActivation) {
    auto& o = world.createObject("off");
    o.setActive(false);
    o.addComponent<Probe>("off");
    world.frame(0.016f);
    EXPECT_TRUE(gLog.empty());
    o.setActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"off:create", "off:enable"}));
    world.frame(0.016f);
    // The two frames add up to 0.032 s, enough for a physics step, so a physics entry can stand
    // between start and frame. That is why positions are checked here and not the whole log.
    EXPECT_EQ(gLog.back(), "off:frame");
    EXPECT_EQ(gLog[2], "off:start");
    gLog.clear();
    o.setActive(false);
    // A physics step is due here too (0.012 s carried over + 0.016 = 0.028), yet the inactive
    // probe gets neither that nor a frame call.
    world.frame(0.016f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"off:disable"}));
}

TEST_F(LifecycleTest, DestroyStopsCallbacksAtOnceAndRemovesAtFrameEnd) {
    auto& parent = world.createObject("parent");
    parent.addComponent<Probe>("parent");
    auto& child = world.createObject("child", &parent);
    child.addComponent<Probe>("child");
    world.frame(0.016f);
    // Taken before the destroy, since afterwards they are the way to ask whether the objects still
    // count as alive; the child's goes absent along with its parent's.
    eng::ObjectHandle hp = parent.handle(), hc = child.handle();
    gLog.clear();
    world.destroy(parent);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_EQ(world.rootCount(), 1u);  // still in memory until the frame ends
    world.frame(0.016f);
    EXPECT_EQ(world.rootCount(), 0u);
    // Disabling goes from parent to child, destroying from child to parent, so a child's onDestroy
    // runs before its parent's.
    EXPECT_EQ(gLog, (std::vector<std::string>{"parent:disable", "child:disable", "child:destroy", "parent:destroy"}));
}

TEST_F(LifecycleTest, RefToComponentReadsAbsentAfterDestroyAndSlotReuse) {
    auto& o = world.createObject("x");
    eng::Ref<Probe> ref(&o.addComponent<Probe>("x"));
    ASSERT_TRUE(ref);
    world.destroy(o);
    // Lets the removal happen, so that the slot is free before the next object is created.
    world.frame(0.016f);
    // A new object may reuse the slot; the old handle must not see it.
    auto& n = world.createObject("y");
    n.addComponent<Probe>("y");
    EXPECT_FALSE(ref);
}

class Controller : public eng::Component {
public:
    static eng::Instance<Controller> instance;
    bool claimed = false;
    // Claiming here means the outcome is settled by the time addComponent returns on an active
    // object.
    void onCreate() override { claimed = instance.claim(this); }
};
eng::Instance<Controller> Controller::instance;

TEST_F(LifecycleTest, InstanceFirstTakesItSecondDestroysItselfDestroyedReadsAbsent) {
    // The instance is static, so a claim made outside this test could otherwise win over the first
    // one here.
    Controller::instance.clear();
    auto& a = world.createObject("a");
    auto& ca = a.addComponent<Controller>();
    auto& b = world.createObject("b");
    auto& cb = b.addComponent<Controller>();
    EXPECT_TRUE(ca.claimed);
    // The losing claim has already destroyed b, but removal waits for the end of the frame, so cb
    // can still be read. This check must stay ahead of world.frame.
    EXPECT_FALSE(cb.claimed);
    EXPECT_TRUE(b.isDestroyed());
    EXPECT_EQ(Controller::instance.get(), &ca);
    world.destroy(a);
    EXPECT_FALSE(Controller::instance);
    world.frame(0.016f);
    auto& c = world.createObject("c");
    auto& cc = c.addComponent<Controller>();
    EXPECT_TRUE(cc.claimed);
}

TEST_F(LifecycleTest, KeptObjectSurvivesSceneChangeOthersGo) {
    world.loadScene(0, "Menu", [](eng::World& w) {
        auto& keep = w.createObject("keep");
        keep.addComponent<Probe>("keep");
        w.keepAcrossScenes(keep);
        w.createObject("temp").addComponent<Probe>("temp");
    });
    gLog.clear();
    // The change is carried out by the frame call below, not here.
    world.requestSceneChange([](eng::World& w) {
        w.loadScene(1, "Level 1", [](eng::World& w2) { w2.createObject("new").addComponent<Probe>("new"); });
    });
    world.frame(0.016f);
    EXPECT_NE(world.find("keep"), nullptr);
    EXPECT_EQ(world.find("temp"), nullptr);
    EXPECT_NE(world.find("new"), nullptr);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "temp:destroy"), gLog.end());
    EXPECT_EQ(std::find(gLog.begin(), gLog.end(), "keep:destroy"), gLog.end());
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheAccumulatorAndDeltaIsClamped) {
    world.createObject("p").addComponent<Probe>("p");
    // Gets start out of the way while adding no time, so the accumulator is still at zero for the
    // counts below.
    world.frame(0.0f);
    gLog.clear();
    auto steps = [&] { return std::count(gLog.begin(), gLog.end(), "p:physics"); };
    world.frame(0.05f);  // 2 steps, 0.01 left over
    EXPECT_EQ(steps(), 2);
    gLog.clear();
    world.frame(0.01f);  // reaches 0.02: one more
    EXPECT_EQ(steps(), 1);
    gLog.clear();
    // The accumulator is empty again at this point: 16 steps use 0.32 s of the 0.333, and the rest
    // is too short for a 17th.
    world.frame(5.0f);  // clamped to 1/3 s: 16 steps
    EXPECT_EQ(steps(), 16);
    EXPECT_FLOAT_EQ(world.time().delta, 1.0f / 3.0f);
}

}  // namespace
