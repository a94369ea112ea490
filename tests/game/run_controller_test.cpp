// The run controller: creation, scene start, scoring, distance, effects, pause, revived period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// Google Test builds a new fixture object for each test, so run starts with a world and saved
// progress of its own. Within one test, prefs and the audio manager carry over from one buildLevel
// call to the next, which is why the table-driven tests clear what they depend on.
class RunControllerTest : public ::testing::Test {
protected:
    // The log switch is a global setting, so TearDown turns it back on for the tests that follow.
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    RunWorld run;
};

struct ScoreCase {
    // The name picks the multiplier and is matched with its capitals: "king ball" scores 2 for 2
    // points, where "King Ball" would score 6.
    const char* ball;
    float points;
    int expected;
};

// Truncation comes first: 1.9 becomes 1 and Money Ball doubles it to 2, whereas multiplying first
// would give 3.8 and then 3. In the same way 0.7 drops to 0 before it is doubled.
TEST_F(RunControllerTest, PointsAreTruncatedThenMultipliedByTheBallsAbility) {
    const ScoreCase cases[] = {
        {"Normal Ball", 1.9f, 1}, {"Money Ball", 1.9f, 2}, {"King Ball", 1.9f, 3},
        {"Angry Ball", 5.0f, 5},  {"Money Ball", 0.7f, 0}, {"king ball", 2.0f, 2},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.ball) + " " + std::to_string(c.points));
        LevelOptions opt;
        opt.ballName = c.ball;
        // A rebuilt level starts from score 0, so the expected value belongs to a single call.
        // buildLevel sets the ball's name after the scene has loaded, so this passes only if the
        // name is looked up at scoring time.
        run.buildLevel(opt);
        run.level.control->PlayerScored(c.points);
        EXPECT_EQ(run.level.control->currentScore(), c.expected);
        EXPECT_EQ(run.level.scoreText->text, " " + std::to_string(c.expected));
    }
}

TEST_F(RunControllerTest, ScoresAddUpAcrossCalls) {
    run.buildLevel();
    GameControl& gc = *run.level.control;
    gc.PlayerScored(1);
    gc.PlayerScored(10);
    // Adds 2 of its 2.5 points: 1 + 10 + 2 = 13.
    gc.PlayerScored(2.5f);
    EXPECT_EQ(run.level.scoreText->text, " 13");
}

TEST_F(RunControllerTest, NoPointsWhilePausedDeadOrWon) {
    struct Case {
        const char* what;
        // A pointer to member lets one loop body set whichever flag the case names, through
        // gc.*(c.flag).
        bool GameControl::*flag;
    };
    const Case cases[] = {{"paused", &GameControl::gamePause},
                          {"dead", &GameControl::gameOver},
                          {"won", &GameControl::gameWin}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.buildLevel();
        GameControl& gc = *run.level.control;
        // Scoring 3 before the flag goes up shows that the blocked call leaves the earlier score
        // in place instead of clearing it.
        gc.PlayerScored(3);
        gc.*(c.flag) = true;
        gc.PlayerScored(5);
        EXPECT_EQ(gc.currentScore(), 3);
        EXPECT_EQ(run.level.scoreText->text, " 3");
    }
}

TEST_F(RunControllerTest, DistanceCountsFramesOnlyWhileRunning) {
    LevelOptions opt;
    // The tweak runs before the creation callbacks, so the controller already sees distance
    // counting switched on when the scene starts.
    opt.tweak = [](runtest::Level& L) { L.control->activateDistance = true; };
    run.buildLevel(opt);
    GameControl& gc = *run.level.control;
    // The label starts inactive and is switched on by the running controller, not by loading the
    // level.
    EXPECT_FALSE(run.level.distanceText->sceneObject().activeSelf());
    run.frames(10);
    EXPECT_EQ(gc.currentDistance(), 10);
    EXPECT_TRUE(run.level.distanceText->sceneObject().activeSelf());
    EXPECT_EQ(run.level.distanceText->text, "10 km");
    // Frame count, not time: longer frames count the same.
    run.frames(5, 0.1f);
    EXPECT_EQ(gc.currentDistance(), 15);

    // One flag is raised at a time and lowered again, so each is shown to stop the count by
    // itself.
    for (bool GameControl::*flag :
         {&GameControl::gamePause, &GameControl::gameOver, &GameControl::gameWin}) {
        gc.*flag = true;
        run.frames(3);
        EXPECT_EQ(gc.currentDistance(), 15);
        gc.*flag = false;
    }
    // One more frame gives 16, not 25: the nine blocked frames were not saved up, and counting
    // resumes once the flags are down.
    run.frame();
    EXPECT_EQ(gc.currentDistance(), 16);
}

TEST_F(RunControllerTest, DistanceNeverShownWhenTheLevelDoesNotCountIt) {
    run.buildLevel();
    run.frames(20);
    EXPECT_EQ(run.level.control->currentDistance(), 0);
    EXPECT_FALSE(run.level.distanceText->sceneObject().activeSelf());
    EXPECT_EQ(run.level.distanceText->text, "");
}

// The bands meet at 15/16 and 30/31, so the cases sit on both sides of those edges. Index 0 stops
// and then plays the same menu track.
TEST_F(RunControllerTest, SceneStartPicksTheMusicByBand) {
    struct Case {
        int index;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {1, {"Stop:Main Menu", "Play:Theme"}},
        {15, {"Stop:Main Menu", "Play:Theme"}},
        {16, {"Stop:Main Menu", "Stop:Theme", "Play:Theme Music Garden"}},
        {30, {"Stop:Main Menu", "Stop:Theme", "Play:Theme Music Garden"}},
        {31, {"Stop:Main Menu", "Stop:Theme Music Garden", "Play:Theme Music Night"}},
        {0, {"Stop:Main Menu", "Play:Main Menu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Cleared before the build because the music calls happen during scene start, inside
        // buildLevel.
        run.clearSounds();
        LevelOptions opt;
        opt.sceneIndex = c.index;
        run.buildLevel(opt);
        // The audio manager's own start also plays its scene's track; look at the controller's
        // calls, which come as stops then one play of the band's track.
        std::vector<std::string> events = run.soundEvents();
        std::vector<std::string> fromControl;
        for (const std::string& e : events) {
            if (e.rfind("Stop:", 0) == 0) fromControl.push_back(e);
        }
        // The final event must be the play of the band's track. If a stop came last it would be
        // listed twice, and with no events an empty string is added; both fail the comparison.
        fromControl.push_back(events.empty() ? "" : events.back());
        EXPECT_EQ(fromControl, c.events);
        EXPECT_EQ(run.world.time().targetFrameRate, 60);
    }
}

// The saved levels are read at scene start, so they are written before buildLevel. An absent key
// gives the same speeds as level 1, while 6 and -1 match no level and leave 3. DashLevel is the
// key behind the lightning speed.
TEST_F(RunControllerTest, SavedUpgradeLevelsSetTheDrainSpeeds) {
    struct Case {
        int level;  // 0: key absent
        float magnet, lightning, shield;
    };
    // A level outside 1..5 keeps the component's value (here the default 3).
    const Case cases[] = {{0, 10, 20, 13}, {1, 10, 20, 13}, {2, 9, 18, 12}, {3, 8, 16, 11},
                          {4, 7, 13, 9},   {5, 5, 10, 6},   {6, 3, 3, 3},   {-1, 3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Without this, the keys of the case before would still be there when a case needs them
        // absent.
        run.prefs.deleteAll();
        if (c.level != 0) {
            run.prefs.setInt("MagnetLevel", c.level);
            run.prefs.setInt("DashLevel", c.level);
            run.prefs.setInt("ShieldLevel", c.level);
        }
        run.buildLevel();
        EXPECT_FLOAT_EQ(run.level.control->magnetReductionSpeed, c.magnet);
        EXPECT_FLOAT_EQ(run.level.control->lightningReductionSpeed, c.lightning);
        EXPECT_FLOAT_EQ(run.level.control->shieldReductionSpeed, c.shield);
    }
}

// With just DashLevel saved, lightning gets its level 5 value of 10, while magnet and shield keep
// the values for an absent key, 10 and 13.
TEST_F(RunControllerTest, UpgradeLevelsAreReadOneByOne) {
    run.prefs.setInt("DashLevel", 5);
    run.buildLevel();
    EXPECT_FLOAT_EQ(run.level.control->magnetReductionSpeed, 10);
    EXPECT_FLOAT_EQ(run.level.control->lightningReductionSpeed, 10);
    EXPECT_FLOAT_EQ(run.level.control->shieldReductionSpeed, 13);
}

TEST_F(RunControllerTest, EffectSpawnersPlaceTheirEffectAndPlayTheirSound) {
    struct Case {
        const char* effect;
        const char* sound;  // nullptr: silent
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*call)(GameControl&);
    };
    const Case cases[] = {
        {"GroundBurst", nullptr, [](GameControl& g) { g.createGroundParticle(1.25f, -3.5f); }},
        {"CoinBurst", "Coin Collect",
         [](GameControl& g) {
             g.coinCollect({1.25f, -3.5f});
         }},
        {"MagnetBurst", "Power Up Collect",
         [](GameControl& g) {
             g.createMagnetParticle({1.25f, -3.5f});
         }},
        {"LightningBurst", "Power Up Collect",
         [](GameControl& g) {
             g.createLightningParticle({1.25f, -3.5f});
         }},
        {"ShieldBurst", "Power Up Collect",
         [](GameControl& g) {
             g.createShieldParticle({1.25f, -3.5f});
         }},
        {"IceBurst", "Ice Breaking",
         [](GameControl& g) {
             g.createIceSpikeBreakingParticle({1.25f, -3.5f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        run.buildLevel();
        // Drops the music events of scene start, leaving the spawner's own sound as the whole
        // list.
        run.clearSounds();
        c.call(*run.level.control);
        auto spawned = run.named(c.effect);
        ASSERT_EQ(spawned.size(), 1u);
        // Exact comparison works because 1.25 and -3.5 have exact float values. The spawners take
        // a 2D point, and the effect lands at z = 0.
        EXPECT_EQ(spawned[0]->transform().position(), (eng::Vec3{1.25f, -3.5f, 0.0f}));
        if (c.sound) {
            EXPECT_EQ(run.soundEvents(), std::vector<std::string>{std::string("Play:") + c.sound});
        } else {
            EXPECT_TRUE(run.soundEvents().empty());
        }
    }
}

TEST_F(RunControllerTest, PauseFreezesTheBallAndResumeReleasesIt) {
    run.buildLevel();
    GameControl& gc = *run.level.control;
    eng::Rigidbody& body = *run.level.ballBody;
    // Lets the ball pick up speed first, so the pause has to stop a falling body and not one at
    // rest.
    run.frames(10);
    gc.setGamePause(true);
    EXPECT_TRUE(gc.gamePause);
    EXPECT_EQ(body.bodyType, eng::BodyType::Static);
    const float y = body.position().y;
    run.frames(30);
    EXPECT_FLOAT_EQ(body.position().y, y);
    gc.setGamePause(false);
    EXPECT_FALSE(gc.gamePause);
    EXPECT_EQ(body.bodyType, eng::BodyType::Dynamic);
    run.frames(30);
    // Half a second after the release the ball must be more than 0.1 lower, which shows that
    // gravity acts on it again.
    EXPECT_LT(body.position().y, y - 0.1f);
}

TEST_F(RunControllerTest, RevivedPeriodEndsWithAnOpaqueBallAndTheAnimatorOff) {
    run.buildLevel();
    GameControl& gc = *run.level.control;
    // Shortens the revived period to half a second so that the 20 and 32 frame marks fall on
    // either side of its end.
    gc.justRevivedBufffer = 0.5f;
    gc.playerDead({0.0f, -2.0f});
    gc.playerRevived();
    EXPECT_TRUE(gc.justRevived);
    EXPECT_TRUE(run.level.revivedAnimator->enabled());
    // Alpha is set to 0.3 by hand; the end of the period must raise it to 1 and leave red, green
    // and blue as they are.
    run.level.playerSprite->color = eng::Color{0.2f, 0.4f, 0.6f, 0.3f};
    run.frames(20);  // 0.33 s
    EXPECT_TRUE(gc.justRevived);
    run.frames(12);  // past 0.5 s
    EXPECT_FALSE(gc.justRevived);
    EXPECT_FALSE(run.level.revivedAnimator->enabled());
    EXPECT_EQ(run.level.playerSprite->color, (eng::Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(RunControllerTest, SecondControllerGivesUpItsObjectButStillFitsTheLayout) {
    LevelOptions opt;
    opt.secondControl = true;
    // The second controller has walls of its own, off at the middle: only its own layout can
    // put them at the screen's edges, so one that gave up without fitting them leaves them there.
    eng::SceneObject* ownLeft = nullptr;
    eng::SceneObject* ownRight = nullptr;
    // Captures by reference: the pointers are filled in while buildLevel runs, and these locals
    // outlive that call.
    opt.tweak = [&](runtest::Level&) {
        eng::World& w = run.world;
        GameControl* second = w.find("SecondControl")->getComponent<GameControl>();
        ownLeft = &w.createObject("SecondWallLeft");
        ownLeft->addComponent<eng::BoxCollider>().size = {1.0f, 40.0f};
        ownRight = &w.createObject("SecondWallRight");
        ownRight->addComponent<eng::BoxCollider>().size = {1.0f, 40.0f};
        second->wallLeft = ownLeft->handle();
        second->wallRight = ownRight->handle();
    };
    run.buildLevel(opt);
    EXPECT_EQ(GameControl::instance.get(), run.level.control);
    // The surplus object is counted after a frame has passed, giving its removal time to take
    // effect.
    run.frame();
    EXPECT_EQ(run.countNamed("SecondControl"), 0);
    EXPECT_EQ(run.countNamed("GameControl"), 1);
    EXPECT_NEAR(run.level.wallLeft->transform().position().x, -3.3125f, 1e-4f);
    ASSERT_NE(ownLeft, nullptr);
    // 3.3125 is 2.8125 plus 0.5: half the view's width (5 x 1080 / 1920) and half of the 1-unit
    // wall, so the wall's inner face meets the screen's edge.
    EXPECT_NEAR(ownLeft->transform().position().x, -3.3125f, 1e-4f);
    EXPECT_NEAR(ownRight->transform().position().x, 3.3125f, 1e-4f);
}

// The first level's controller held the instance; after the second load it must refer to the new
// scene's controller, not be empty or stay with the old one.
TEST_F(RunControllerTest, ANewSceneTakesOverTheInstance) {
    run.buildLevel();
    run.buildLevel();
    EXPECT_NE(GameControl::instance.get(), nullptr);
    EXPECT_EQ(GameControl::instance.get(), run.level.control);
}

}  // namespace
