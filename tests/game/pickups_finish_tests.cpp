// The finish trigger raises the controller's flag for anything that enters and wins nothing;
// the tutorial prompt pauses the run on any entry and the first touch (or held mouse) of any
// frame hides it, resumes and switches the activator off for good.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/pickups/Finish.h"
#include "game/pickups/TutorialActivator.h"
#include "pickups_fixture.h"

namespace {

using pickups_test::LevelFixture;

// Input whose next frames the test sets by hand.
class HandInput : public eng::InputBackend {
public:
    // poll copies this and does not clear it, so a touch set here is repeated every frame, like a
    // finger held down, until the test sets another value.
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

// The finish is a strip 6 wide and 1 high centred on (0, -6), far below the ball's start, so the
// flag is still down when a test begins.
class FinishTest : public LevelFixture {
protected:
    void SetUp() override {
        loadLevel(1, [&](eng::World& w) {
            addTrigger<Finish>(w, "Finish", {0.0f, -6.0f}, {6, 1});
        });
        frames(1);
    }
};

TEST_F(FinishTest, BallEnteringStopsTheCameraFollowButDoesNotWin) {
    EXPECT_FALSE(gc->enterFinishCollider);
    moveInto(*ball, {0.5f, -6.0f});
    EXPECT_TRUE(gc->enterFinishCollider);
    EXPECT_FALSE(gc->gameWin);
    // The ball leaves the strip and more frames pass, which would expose a flag that followed the
    // contact instead of staying up.
    moveInto(*ball, {0.0f, 10.0f});
    frames(5);
    EXPECT_TRUE(gc->enterFinishCollider) << "nothing clears it during the run";
}

TEST_F(FinishTest, AnyColliderRaisesTheFlag) {
    eng::SceneObject& ice = addIntruder(world, "Ice", {4.0f, 4.0f});
    frames(1);
    // The intruder has no Player component, so the flag cannot depend on who enters.
    moveInto(ice, {-1.0f, -6.0f});
    EXPECT_TRUE(gc->enterFinishCollider);
}

class TutorialTest : public LevelFixture {
protected:
    void SetUp() override {
        // Installed before the level loads, so the input service is already in the world when the
        // activator first runs.
        input.install(world);
        loadLevel(1, [&](eng::World& w) {
            auto& prompt = w.createObject("Tutorial Text");
            prompt.addComponent<eng::Text>().text = "Hold to steer";
            prompt.setActive(false);
            activator = &addTrigger<TutorialActivator>(w, "Tutorial", {0.0f, -2.0f}, {6, 0.5f});
            // The activator is given the text component, while promptObject keeps the object that
            // owns it, whose active state is what the tests watch.
            activator->tutorialText = prompt.getComponent<eng::Text>();
            promptObject = &prompt;
        });
        frames(1);
    }
    // Changes only what the next poll will deliver, so a frame must run before anything in the
    // world reacts.
    void touch(int count) { backend.next.touches = count; }

    // Declared before input, which takes its address; members are destroyed in reverse order, so
    // the backend outlives its user.
    HandInput backend;
    eng::Input input{&backend};
    TutorialActivator* activator = nullptr;
    eng::SceneObject* promptObject = nullptr;
};

TEST_F(TutorialTest, EntryShowsThePromptAndPausesUntilTheFirstTouch) {
    moveInto(*ball, {0.0f, -2.0f});
    EXPECT_TRUE(promptObject->activeSelf());
    EXPECT_TRUE(gc->gamePause);
    EXPECT_EQ(gc->player->bodyType, eng::BodyType::Static) << "the ball is frozen";
    // Twenty frames without a touch show that the pause does not end by itself.
    frames(20);
    EXPECT_TRUE(gc->gamePause) << "it waits for a touch";
    touch(1);
    frames(1);
    EXPECT_FALSE(promptObject->activeSelf());
    EXPECT_FALSE(gc->gamePause);
    EXPECT_EQ(gc->player->bodyType, eng::BodyType::Dynamic);
    EXPECT_FALSE(activator->sceneObject().activeSelf());
}

TEST_F(TutorialTest, TouchBeforeReachingItSwitchesItOffUnseen) {
    // Two fingers count as a touch as well, and the ball is still at its starting place, so no
    // entry has happened yet.
    touch(2);
    frames(1);
    touch(0);
    EXPECT_FALSE(activator->sceneObject().activeSelf());
    EXPECT_FALSE(gc->gamePause);
    // The activator's object is already inactive, so the ball reaches the same spot without
    // raising the prompt or the pause.
    moveInto(*ball, {0.0f, -2.0f});
    frames(3);
    EXPECT_FALSE(promptObject->activeSelf()) << "never shown";
    EXPECT_FALSE(gc->gamePause);
}

TEST_F(TutorialTest, AnyColliderShowsThePrompt) {
    eng::SceneObject& ice = addIntruder(world, "Ice", {4.0f, 4.0f});
    frames(1);
    moveInto(ice, {0.0f, -2.0f});
    EXPECT_TRUE(promptObject->activeSelf());
    EXPECT_TRUE(gc->gamePause);
}

TEST_F(TutorialTest, NoInputServiceMeansItSimplyWaits) {
    // A null service leaves the activator nothing to read touches from, so the pause it starts has
    // no way to end here.
    world.setService<eng::Input>(nullptr);
    moveInto(*ball, {0.0f, -2.0f});
    frames(10);
    EXPECT_TRUE(gc->gamePause);
    EXPECT_TRUE(activator->sceneObject().activeSelf());
}

}  // namespace
