// Frame routines: first step inside the starting call, one-frame and N-second waits, nested
// routines, and the ways a routine ends.
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace {

// Starts coroutines on a component and steps them with World::frame, pinning when each part of a
// body runs, how long waits last and what ends a routine early. Owner's routines report progress
// through int and bool pointers, so the pointed-to variable must outlive the routine. A body runs
// up to its first wait inside startRoutine, and later frames carry it on from there.
class Owner : public eng::Component {
public:
    int steps = 0;
    // Not a coroutine itself: it hands on the routine made by countInto, aimed at the member
    // counter.
    eng::Routine counter(int frames) { return countInto(frames, &steps); }
    // Counts into a variable that outlives the component, for tests that destroy the owner.
    eng::Routine countInto(int frames, int* counter) {
        for (int i = 0; i < frames; ++i) {
            ++*counter;
            co_await eng::nextFrame();
        }
        // Counts once more after the last wait, so n frames give n + 1 steps: counter(3) reaches 1
        // in the starting call and 4 on the third frame.
        ++*counter;
    }
    eng::Routine waiter(float seconds, bool* done) {
        co_await eng::waitSeconds(seconds);
        *done = true;
    }
    eng::Routine child(int* trace) {
        *trace = *trace * 10 + 2;
        co_await eng::nextFrame();
        *trace = *trace * 10 + 3;
    }
    // Each stage appends a decimal digit to the trace, so the final number spells the order of
    // execution.
    eng::Routine parent(int* trace) {
        *trace = 1;
        co_await child(trace);
        *trace = *trace * 10 + 4;
    }
};

struct RoutineTest : ::testing::Test {
    eng::World world;
    Owner* owner = nullptr;
    void SetUp() override {
        owner = &world.createObject("owner").addComponent<Owner>();
        // Takes the owner through its first frame, so tests begin with a component that has
        // already started.
        world.frame(1.0f / 60);
    }
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCallThenOneStepPerFrame) {
    owner->startRoutine(owner->counter(3));
    EXPECT_EQ(owner->steps, 1);
    world.frame(1.0f / 60);
    EXPECT_EQ(owner->steps, 2);
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);
    EXPECT_EQ(owner->steps, 4);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, SecondsWaitCountsGameTime) {
    struct Case {
        float wait;
        float delta;
        int framesUntilDone;
    };
    // The starting call is not counted as a frame: 0.5 s at 0.1 s takes 5. A wait of zero still
    // suspends until the next frame, hence 1. The deltas stay under the 1/3 s clamp.
    for (Case c : {Case{0.5f, 0.1f, 5}, Case{0.05f, 1.0f / 60, 3}, Case{1.0f, 0.25f, 4}, Case{0.0f, 0.1f, 1}}) {
        bool done = false;
        owner->startRoutine(owner->waiter(c.wait, &done));
        int frames = 0;
        // The frame limit turns a wait that never ends into a failed check instead of a hang.
        while (!done && frames < 1000) {
            world.frame(c.delta);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilDone) << "wait " << c.wait << " delta " << c.delta;
    }
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    int trace = 0;
    owner->startRoutine(owner->parent(&trace));
    EXPECT_EQ(trace, 12);
    world.frame(1.0f / 60);
    // The child's end and the parent's continuation share one frame; an extra frame between them
    // would leave 123 here.
    EXPECT_EQ(trace, 1234);
}

TEST_F(RoutineTest, RoutineEndsWithItsOwner) {
    // "scene" has to stay last, because its branch returns from the test.
    for (const char* how : {"destroy", "deactivate", "stop", "scene"}) {
        auto& o = world.createObject(how);
        auto& c = o.addComponent<Owner>();
        // A local, so it can still be read after the destroy case has freed the component.
        int steps = 0;
        c.startRoutine(c.countInto(100, &steps));
        world.frame(1.0f / 60);
        ASSERT_EQ(steps, 2) << how;
        std::string h = how;
        if (h == "destroy") world.destroy(o);
        if (h == "deactivate") o.setActive(false);
        if (h == "stop") c.stopAllRoutines();
        if (h == "scene") {
            world.loadScene(2, "x", [](eng::World&) {});
            // Zero also shows that the routines ended by the three earlier cases are no longer
            // counted.
            EXPECT_EQ(world.routineCount(), 0u);
            return;  // c is gone with the scene
        }
        world.frame(1.0f / 60);
        EXPECT_EQ(steps, 2) << how;
        if (h == "deactivate") {
            o.setActive(true);
            world.frame(1.0f / 60);
            EXPECT_EQ(steps, 2) << "a deactivated routine does not come back";
        }
    }
}

}  // namespace
