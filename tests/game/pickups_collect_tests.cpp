// Coins and power-ups: the ball collects them through their triggers; anything else passes;
// a coin still bursts and sounds when the run does not score; power-ups switch on their own
// kind only, and a second pickup of a running kind restarts it.
#include <gtest/gtest.h>

#include "engine/ui/Slider.h"
#include "game/pickups/AddPoint.h"
#include "game/pickups/Lightning.h"
#include "game/pickups/Magnet.h"
#include "game/pickups/Shield.h"
#include "pickups_fixture.h"

namespace {

using pickups_test::LevelFixture;

// Each test gets a fresh level with one five-point coin at (1, -2); the ball starts at (0, 20), so
// nothing is collected until a test moves it or calls the coin's handler.
class CoinTest : public LevelFixture {
protected:
    void SetUp() override {
        loadLevel(1, [&](eng::World& w) {
            coin = &addTrigger<AddPoint>(w, "Coin", {1.0f, -2.0f});
            coin->Score = 5.0f;
            coinHandle = coin->sceneObject().handle();
        });
        // One frame passes with the ball still far away, so the tests begin from a level that is
        // already running.
        frames(1);
    }
    AddPoint* coin = nullptr;
    // Taken while the coin exists and turns false once its object is gone. After a collection the
    // tests ask this handle, because the raw coin pointer then points at a freed component.
    eng::ObjectHandle coinHandle;
};

TEST_F(CoinTest, BallCollectsScoresBurstsAtTheCoinAndRemovesIt) {
    // moveInto runs two frames, so the contact, the score and the removal are all done before the
    // first check.
    moveInto(*ball, {1.0f, -2.0f});
    EXPECT_EQ(gc->currentScore(), 5);
    EXPECT_EQ(plays("Coin Collect"), 1);
    EXPECT_FALSE(coinHandle) << "the coin removes its own object";
    const auto bursts = objectsNamed("CoinBurst");
    // An assertion rather than an expectation, since the next lines index bursts[0] and an empty
    // list must end the test here.
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().x, 1.0f);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().y, -2.0f);
    // Collected once: staying there or coming back does nothing more.
    moveInto(*ball, {0.0f, 10.0f});
    // The ball was 12 units above the coin, so this would be a new entry if the trigger still
    // existed, and the score would read 10 instead of 5.
    moveInto(*ball, {1.0f, -2.0f});
    EXPECT_EQ(gc->currentScore(), 5);
    EXPECT_EQ(plays("Coin Collect"), 1);
}

TEST_F(CoinTest, RecordsWhereItWasCollectedAfterMoving) {
    // This differs from the creation point (1, -2), so a position remembered from the start of the
    // level would fail the checks below.
    coin->transform().setPosition(eng::Vec2{-1.5f, 3.25f});  // coins scroll with the world
    frames(1);
    // The handler is called directly and no frame runs after it, so coin can still be read on the
    // next line. The ball's circle collider is found through its base type.
    coin->onTriggerEnter(*ball->getComponent<eng::Collider>());
    EXPECT_EQ(coin->coinPosition, (eng::Vec2{-1.5f, 3.25f}));
    ASSERT_EQ(objectsNamed("CoinBurst").size(), 1u);
    EXPECT_FLOAT_EQ(objectsNamed("CoinBurst")[0]->transform().position().x, -1.5f);
}

TEST_F(CoinTest, OtherCollidersLeaveItAlone) {
    // The intruder has a dynamic body and a circle collider like the ball, but no Player
    // component. It starts at (5, 5), clear of the coin.
    eng::SceneObject& ice = addIntruder(world, "Ice", {5.0f, 5.0f});
    frames(1);
    moveInto(ice, {1.0f, -2.0f});
    EXPECT_TRUE(coinHandle);
    EXPECT_EQ(gc->currentScore(), 0);
    EXPECT_EQ(plays("Coin Collect"), 0);
    EXPECT_TRUE(objectsNamed("CoinBurst").empty());
}

TEST_F(CoinTest, ZeroPointCoinStillBurstsSoundsAndGoes) {
    // Changed after the level has started. The total is 0 whether or not the coin was collected,
    // so the sound, the burst and the dead handle are what prove the collection.
    coin->Score = 0.0f;
    moveInto(*ball, {1.0f, -2.0f});
    EXPECT_EQ(gc->currentScore(), 0);
    EXPECT_EQ(plays("Coin Collect"), 1);
    EXPECT_EQ(objectsNamed("CoinBurst").size(), 1u);
    EXPECT_FALSE(coinHandle);
}

// One run state in which a coin must not score; name becomes the suffix of the generated test's
// name.
struct RunState {
    const char* name;
    bool gameOver, gamePause, gameWin;
};

// Reuses the coin level from CoinTest and adds only the run state as a parameter.
class CoinRunStateTest : public CoinTest, public ::testing::WithParamInterface<RunState> {};

TEST_P(CoinRunStateTest, NoPointsWhenTheRunDoesNotScoreButStillCollected) {
    const RunState s = GetParam();
    gc->gameOver = s.gameOver;
    gc->gamePause = s.gamePause;
    gc->gameWin = s.gameWin;
    // Calling the handler directly keeps the result independent of whether physics reports
    // contacts while the run is over, paused or won.
    coin->onTriggerEnter(*ball->getComponent<eng::Collider>());
    // Removal completes at the end of a frame, so the handle is checked only after one has run.
    frames(1);
    // The coin is still worth 5 here, so a total of 0 can only come from the run state.
    EXPECT_EQ(gc->currentScore(), 0);
    EXPECT_EQ(plays("Coin Collect"), 1);
    EXPECT_EQ(objectsNamed("CoinBurst").size(), 1u);
    EXPECT_FALSE(coinHandle);
}

// Each case raises exactly one flag, which shows that any of the three is enough by itself to
// withhold the points.
INSTANTIATE_TEST_SUITE_P(States, CoinRunStateTest,
                         ::testing::Values(RunState{"over", true, false, false},
                                           RunState{"paused", false, true, false},
                                           RunState{"won", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Power-ups ---

enum class Kind { Magnet, Lightning, Shield };

// kind picks the component that SetUp creates, and burst is the name the fixture gives that kind's
// effect template, such as MagnetBurst.
struct PowerUpCase {
    Kind kind;
    const char* name;
    const char* burst;
};

// The pickup under test lies at (-1, -3) and a spare magnet at (2, -3). Three units apart, they
// are too far from each other for the ball, 0.25 in radius, to touch both at once.
class PowerUpTest : public LevelFixture, public ::testing::WithParamInterface<PowerUpCase> {
protected:
    void SetUp() override {
        loadLevel(1, [&](eng::World& w) {
            // loadLevel creates the controller before it calls this function, so gc is already
            // valid and the bars are attached before the first frame.
            gc->magnetDurationSlider = &makeBar(w, "MagnetBar");
            gc->lightningDurationSlider = &makeBar(w, "LightningBar");
            gc->shieldDurationSlider = &makeBar(w, "ShieldBar");
            const eng::Vec2 at{-1.0f, -3.0f};
            switch (GetParam().kind) {
                case Kind::Magnet:
                    pickup = &addTrigger<Magnet>(w, "Pickup", at);
                    break;
                case Kind::Lightning:
                    pickup = &addTrigger<Lightning>(w, "Pickup", at);
                    break;
                case Kind::Shield:
                    pickup = &addTrigger<Shield>(w, "Pickup", at);
                    break;
            }
            second = &addTrigger<Magnet>(w, "Second", {2.0f, -3.0f});
        });
        frames(1);
    }

    // A bar is a bare slider that runs to 100, the figure the remaining values are measured
    // against in the restart test.
    eng::Slider& makeBar(eng::World& w, const std::string& name) {
        auto& s = w.createObject(name).addComponent<eng::Slider>();
        s.maxValue = 100.0f;
        return s;
    }

    // The switch names every Kind, so the final return is reached only by a value outside the
    // enum. A new Kind needs a case here, in remaining and in SetUp, and a place in the loop over
    // kinds below.
    bool flag(Kind k) const {
        switch (k) {
            case Kind::Magnet:
                return gc->magnetAbility;
            case Kind::Lightning:
                return gc->lightningAbility;
            case Kind::Shield:
                return gc->shieldAbility;
        }
        return false;
    }
    float remaining(Kind k) const {
        switch (k) {
            case Kind::Magnet:
                return gc->magnetRemaining();
            case Kind::Lightning:
                return gc->lightningRemaining();
            case Kind::Shield:
                return gc->shieldRemaining();
        }
        return 0.0f;
    }

    // Held by the common base type because the three cases create different classes. It must not
    // be used once the ball has collected the pickup.
    eng::Component* pickup = nullptr;
    Magnet* second = nullptr;  // a magnet elsewhere, for the restart case
};

TEST_P(PowerUpTest, BallSwitchesOnItsKindOnlyBurstsAndRemovesThePickup) {
    const PowerUpCase c = GetParam();
    // Taken before the move, because pickup can no longer be followed to its object afterwards.
    const eng::ObjectHandle handle = pickup->sceneObject().handle();
    moveInto(*ball, {-1.0f, -3.0f});
    // All three flags are compared with the case: for Lightning, the lightning flag must be true
    // and the other two false.
    for (Kind k : {Kind::Magnet, Kind::Lightning, Kind::Shield}) {
        EXPECT_EQ(flag(k), k == c.kind) << c.name;
    }
    EXPECT_EQ(plays("Power Up Collect"), 1);
    EXPECT_FALSE(handle);
    const auto bursts = objectsNamed(c.burst);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().x, -1.0f);
    EXPECT_FLOAT_EQ(bursts[0]->transform().position().y, -3.0f);
    EXPECT_EQ(gc->currentScore(), 0);
}

TEST_P(PowerUpTest, OtherCollidersPassThrough) {
    const eng::ObjectHandle handle = pickup->sceneObject().handle();
    eng::SceneObject& ice = addIntruder(world, "Ice", {5.0f, 5.0f});
    frames(1);
    moveInto(ice, {-1.0f, -3.0f});
    EXPECT_TRUE(handle);
    EXPECT_FALSE(flag(GetParam().kind));
    EXPECT_EQ(plays("Power Up Collect"), 0);
}

TEST_P(PowerUpTest, PowerUpsRunTogetherAndARepeatRestartsOnlyItsOwn) {
    const Kind kind = GetParam().kind;
    moveInto(*ball, {-1.0f, -3.0f});
    // Ten frames of 0.02 s are 0.2 s of running time, enough for the remaining value to fall below
    // the full 100.
    frames(10);  // drains a little
    const float afterDrain = remaining(kind);
    EXPECT_LT(afterDrain, 100.0f);
    // A magnet now: the magnet restarts at full length (or starts), the others carry on.
    moveInto(*ball, {2.0f, -3.0f});
    EXPECT_TRUE(gc->magnetAbility);
    EXPECT_TRUE(flag(kind));
    // The limit is 95 and not 100 because moveInto runs two frames, in which the restarted magnet
    // may already drain a little.
    EXPECT_GT(gc->magnetRemaining(), 95.0f);
    // Skipped for the magnet, whose own value has just been restarted. Another kind must be lower
    // than before: if this pickup had restarted it too, it would have drained for two frames at
    // most and stand above afterDrain.
    if (kind != Kind::Magnet) EXPECT_LT(remaining(kind), afterDrain);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PowerUpTest,
                         ::testing::Values(PowerUpCase{Kind::Magnet, "Magnet", "MagnetBurst"},
                                           PowerUpCase{Kind::Lightning, "Lightning",
                                                       "LightningBurst"},
                                           PowerUpCase{Kind::Shield, "Shield", "ShieldBurst"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
