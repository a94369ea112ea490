// Falling ice and damagers: who dies, who breaks and who passes, by the protection running at
// the moment of entry; ice that falls far enough below the screen removes itself.
#include <gtest/gtest.h>

#include "game/pickups/IceFalling.h"
#include "game/pickups/MovingTrap.h"
#include "game/pickups/PlayerDamager.h"
#include "pickups_fixture.h"

namespace {

using pickups_test::LevelFixture;

enum class Outcome { Dies, Breaks, Nothing };

// Ice and damager carry separate expectations because the same protection can act differently on
// them: with a shield alone the ice kills, while the damager does nothing.
struct ProtectionCase {
    const char* name;
    bool lightning, shield, revived;
    Outcome ice, damager;
};

// Both hazards sit at height 2 but 2.5 units apart, so each test sends the ball into one without
// touching the other.
class HazardTest : public LevelFixture, public ::testing::WithParamInterface<ProtectionCase> {
protected:
    void SetUp() override {
        loadLevel(1, [&](eng::World& w) {
            ice = &addTrigger<IceFalling>(w, "Ice", {-1.0f, 2.0f});
            // Without gravity the ice stays at (-1, 2), where the tests expect to meet it.
            ice->sceneObject().addComponent<eng::Rigidbody>().gravityScale = 0.0f;
            damager = &addTrigger<PlayerDamager>(w, "Trap", {1.5f, 2.0f});
            // A trap's damager sits on the trap itself, with parts under it.
            damager->sceneObject().addComponent<MovingTrap>().movingTrap = false;
            // The child lets the damager test check that breaking the trap removes its parts too.
            w.createObject("Blade", &damager->sceneObject());
        });
        frames(1);
    }

    // Sets the flags straight on the controller, with no pickup and no timer involved. It must be
    // called before the ball moves, because the hazards read the flags on entry.
    void protect(const ProtectionCase& c) {
        gc->lightningAbility = c.lightning;
        gc->shieldAbility = c.shield;
        gc->justRevived = c.revived;
    }

    // Checks the marks each outcome leaves: the run flag, the hazard's handle, the burst and the
    // sound. A failed ASSERT returns only from this helper, so the calling test goes on with its
    // own checks.
    void expectOutcome(Outcome outcome, const eng::ObjectHandle& hazard, eng::Vec2 at,
                       eng::Vec2 hazardAt, const char* what) {
        switch (outcome) {
            case Outcome::Dies:
                EXPECT_TRUE(gc->gameOver) << what;
                EXPECT_TRUE(hazard) << what << " stays after a kill";
                // The death burst belongs at the ball's position, while the breaking burst further
                // down belongs at the hazard's.
                ASSERT_EQ(objectsNamed("DeadBurst").size(), 1u) << what;
                EXPECT_FLOAT_EQ(objectsNamed("DeadBurst")[0]->transform().position().x, at.x);
                EXPECT_FLOAT_EQ(objectsNamed("DeadBurst")[0]->transform().position().y, at.y);
                EXPECT_EQ(plays("Ice Breaking"), 0) << what;
                break;
            case Outcome::Breaks:
                EXPECT_FALSE(gc->gameOver) << what;
                EXPECT_FALSE(hazard) << what << " is removed";
                // Ice and damager share the same burst and the same sound when they break, so one
                // branch serves both.
                ASSERT_EQ(objectsNamed("IceBurst").size(), 1u) << what;
                EXPECT_FLOAT_EQ(objectsNamed("IceBurst")[0]->transform().position().x, hazardAt.x);
                EXPECT_EQ(plays("Ice Breaking"), 1) << what;
                break;
            case Outcome::Nothing:
                EXPECT_FALSE(gc->gameOver) << what;
                EXPECT_TRUE(hazard) << what;
                EXPECT_TRUE(objectsNamed("DeadBurst").empty()) << what;
                EXPECT_EQ(plays("Ice Breaking"), 0) << what;
                break;
        }
    }

    IceFalling* ice = nullptr;
    PlayerDamager* damager = nullptr;
};

TEST_P(HazardTest, FallingIceByProtection) {
    const ProtectionCase c = GetParam();
    protect(c);
    const eng::ObjectHandle h = ice->sceneObject().handle();
    moveInto(*ball, {-1.0f, 2.0f});
    // Read after the contact frames, so the burst is compared with where the ball really is.
    const eng::Vec2 at = ball->transform().position().xy();
    expectOutcome(c.ice, h, at, {-1.0f, 2.0f}, "ice");
    // The component is read only in the case where the hazard survives; after a break, ice points
    // to a freed object.
    if (c.ice == Outcome::Dies) EXPECT_EQ(ice->playerPosition, at);
}

TEST_P(HazardTest, DamagerByProtection) {
    const ProtectionCase c = GetParam();
    protect(c);
    const eng::ObjectHandle h = damager->sceneObject().handle();
    // Both handles are taken before the move, since the trap and its blade may be gone afterwards.
    const eng::ObjectHandle blade = damager->sceneObject().child(0)->handle();
    moveInto(*ball, {1.5f, 2.0f});
    const eng::Vec2 at = ball->transform().position().xy();
    expectOutcome(c.damager, h, at, {1.5f, 2.0f}, "damager");
    if (c.damager == Outcome::Breaks) EXPECT_FALSE(blade) << "the trap goes with its parts";
    if (c.damager == Outcome::Dies) EXPECT_EQ(damager->playerPosition, at);
}

// Lightning takes precedence: in the last case shield and revival alone would let the ball pass
// the damager, yet it breaks. Neither of those two protects against the ice.
INSTANTIATE_TEST_SUITE_P(
    Protection, HazardTest,
    ::testing::Values(
        ProtectionCase{"none", false, false, false, Outcome::Dies, Outcome::Dies},
        ProtectionCase{"shield", false, true, false, Outcome::Dies, Outcome::Nothing},
        ProtectionCase{"revived", false, false, true, Outcome::Dies, Outcome::Nothing},
        ProtectionCase{"shieldAndRevived", false, true, true, Outcome::Dies, Outcome::Nothing},
        ProtectionCase{"lightning", true, false, false, Outcome::Breaks, Outcome::Breaks},
        ProtectionCase{"everything", true, true, true, Outcome::Breaks, Outcome::Breaks}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the same level without a parameter, so neither these tests nor the inherited SetUp may call
// GetParam.
class HazardEdgeTest : public HazardTest {};

TEST_F(HazardEdgeTest, ProtectionIsJudgedOnlyOnEntry) {
    gc->shieldAbility = true;
    moveInto(*ball, {1.5f, 2.0f});
    gc->shieldAbility = false;  // runs out while the ball is still inside
    // The ball stays inside unprotected for five frames and survives, because only an entry is
    // judged and no new entry takes place.
    frames(5);
    EXPECT_FALSE(gc->gameOver);
    moveInto(*ball, {0.0f, 10.0f});  // leaves
    moveInto(*ball, {1.5f, 2.0f});   // and comes back unprotected
    EXPECT_TRUE(gc->gameOver);
}

TEST_F(HazardEdgeTest, OtherCollidersChangeNothing) {
    eng::SceneObject& coin = addIntruder(world, "Coin", {5.0f, 5.0f});
    frames(1);
    moveInto(coin, {-1.0f, 2.0f});
    moveInto(coin, {1.5f, 2.0f});
    // The first round ran without protection, where the ball would have died; this one repeats it
    // with lightning, where the ball would have broken both hazards.
    gc->lightningAbility = true;
    moveInto(coin, {-1.0f, 2.0f});
    moveInto(coin, {1.5f, 2.0f});
    EXPECT_FALSE(gc->gameOver);
    EXPECT_EQ(objectsNamed("Ice").size(), 1u);
    EXPECT_EQ(objectsNamed("Trap").size(), 1u);
    EXPECT_EQ(plays("Ice Breaking"), 0);
}

TEST_F(HazardEdgeTest, IceKillsWithoutLookingAtTheRunState) {
    gc->gamePause = true;
    moveInto(*ball, {-1.0f, 2.0f});
    EXPECT_TRUE(gc->gameOver);
}

// belowBottom is the distance under the lower screen edge; a negative value places the ice above
// that edge.
struct DepthCase {
    float belowBottom;
    bool removed;
};

class IceDepthTest : public LevelFixture, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(IceDepthTest, RemovedOnlyWhenMoreThanThreeUnitsBelowTheScreen) {
    const DepthCase c = GetParam();
    IceFalling* ice = nullptr;
    // This ice has no collider and no body, so its position is the only thing that can remove it.
    loadLevel(1, [&](eng::World& w) {
        auto& o = w.createObject("Ice");
        ice = &o.addComponent<IceFalling>();
    });
    // The camera shows y in [-5, 5]; move it to see that the edge follows the camera.
    eng::Camera::main(world)->transform().setPosition(eng::Vec3{0.0f, -20.0f, -10.0f});
    // The camera's centre at -20 less its half-height of 5. A depth of 3.1 therefore puts the ice
    // at -28.1.
    const float bottom = -25.0f;
    ice->transform().setPosition(eng::Vec2{0.7f, bottom - c.belowBottom});
    const eng::ObjectHandle h = ice->sceneObject().handle();
    frames(1);
    EXPECT_EQ(!h, c.removed) << c.belowBottom;
    if (h) {  // a removed spike is freed at the end of the frame
        EXPECT_NEAR(ice->bottomScreen.y, bottom, 1e-4f);
        // The ice is at x = 0.7, so a zero here shows that the recorded edge point does not take
        // its x from the ice.
        EXPECT_EQ(ice->bottomScreen.x, 0.0f);
    }
}

// The limit itself is kept: at 3.0 the ice is at -28 and stays, at 3.1 it goes. The -8 case lies
// above the bottom edge, inside the view.
INSTANTIATE_TEST_SUITE_P(Depths, IceDepthTest,
                         ::testing::Values(DepthCase{0.0f, false}, DepthCase{2.9f, false},
                                           DepthCase{3.0f, false}, DepthCase{3.1f, true},
                                           DepthCase{50.0f, true}, DepthCase{-8.0f, false}));

}  // namespace
