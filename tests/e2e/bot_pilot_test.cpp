// The built-in bot player (dropshaft --bot): its foresight of the ball on a made-up shaft, the
// screens it gets through in the real program (menu, revive, retry, win), and whole headless
// runs of the program that stop at the win, report it, and replay from their recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "app/bot/BotPilot.h"
#include "e2e/progress_file.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "game/pickups/Hazard.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace {

// ---- foresight on a hand-made view: one platform, a gap at x 0, rising at 1.5 units/s

app::BotView shaftView() {
    app::BotView v;
    v.valid = true;
    v.moving = true;
    v.scroll = 1.5f;
    app::BotPlatform p;
    p.pos = {0.0f, -2.0f};
    p.gapHalf = 0.65f;
    p.triggerHalf = {0.6f, 0.25f};
    v.platforms.push_back(p);
    return v;
}

float lowestY(const std::vector<eng::Vec2>& path) {
    float y = 1e9f;
    for (eng::Vec2 p : path) y = std::min(y, p.y);
    return y;
}

TEST(BotForesight, TheBallBouncesOnASlabAndDropsThroughTheGap) {
    eng::World world;
    app::BotPilot pilot(world);
    struct Case {
        const char* what;
        float ballX, fingerX;
        bool dropsThrough;
    };
    const Case cases[] = {
        {"over the right slab, finger on it", 1.8f, 1.8f, false},
        {"over the left slab, finger on it", -1.6f, -1.6f, false},
        {"over the gap, finger on it", 0.0f, 0.0f, true},
        {"over the slab, finger over the gap", 1.5f, 0.0f, true},
    };
    for (const Case& c : cases) {
        app::BotView v = shaftView();
        v.ball = {c.ballX, -1.0f};
        std::vector<eng::Vec2> path;
        pilot.predict(v, c.fingerX, path);
        ASSERT_FALSE(path.empty()) << c.what;
        // One point per 0.02 s physics step; where the platform has risen to by the end.
        const float platformEnd = -2.0f + v.scroll * 0.02f * static_cast<float>(path.size());
        if (c.dropsThrough) {
            EXPECT_LT(path.back().y, platformEnd) << c.what;
        } else {
            // It lands on the slab top (the slab's half thickness 0.2 plus the radius) and
            // bounces, staying above the rising platform.
            EXPECT_GT(lowestY(path), -2.0f + 0.2f + 0.25f - 0.1f) << c.what;
            EXPECT_GT(path.back().y, platformEnd) << c.what;
            EXPECT_GT(path.back().y, lowestY(path) + 0.3f) << c.what << ": no bounce";
        }
    }
}

TEST(BotForesight, HazardsCountOnlyWhereThePathMeetsThem) {
    eng::World world;
    app::BotPilot pilot(world);
    app::BotView v = shaftView();
    v.ball = {1.8f, -1.0f};
    // A spike strip waiting under the gap, rising with the shaft.
    app::BotHazard strip;
    strip.pos = {0.0f, -3.0f};
    strip.half = {0.5f, 0.15f};
    strip.rise = v.scroll;
    v.hazards.push_back(strip);
    std::vector<eng::Vec2> path;
    EXPECT_GT(pilot.predict(v, 0.0f, path), 0.0f) << "dropping through the gap lands on the strip";
    EXPECT_EQ(pilot.predict(v, 1.8f, path), 0.0f) << "staying on the slab keeps clear of it";

    // With a long shield left the strip cannot hurt; ice still would.
    v.shieldLeft = 5.0f;
    EXPECT_EQ(pilot.predict(v, 0.0f, path), 0.0f);
    v.hazards[0].ice = true;
    EXPECT_GT(pilot.predict(v, 0.0f, path), 0.0f);
}

TEST(BotForesight, TouchingTheTriggerBreaksThePlatform) {
    eng::World world;
    app::BotPilot pilot(world);
    app::BotView v = shaftView();
    // Resting on the slab right beside the gap: the ball reaches into the trigger, the whole
    // platform breaks and the ball falls, although its centre is over the slab.
    v.ball = {0.68f, -2.0f + 0.45f};
    v.ballVel = {0.0f, v.scroll};
    std::vector<eng::Vec2> path;
    pilot.predict(v, 0.68f, path);
    EXPECT_LT(lowestY(path), -4.5f);
    // Well clear of it, the platform carries the ball up.
    v.ball.x = 1.8f;
    pilot.predict(v, 1.8f, path);
    EXPECT_GT(lowestY(path), -2.0f);
}

TEST(BotForesight, ARidingBallIsCarriedIntoTheStillCeilingUnlessItDrops) {
    eng::World world;
    app::BotPilot pilot(world);
    app::BotView v = shaftView();
    v.scroll = 2.0f;
    v.ball = {1.8f, -1.55f};  // resting on the right-hand slab
    // The ceiling stands still while the shaft rises: a second and a bit above the ball.
    app::BotHazard ceiling;
    ceiling.pos = {0.0f, 1.2f};
    ceiling.half = {6.0f, 0.15f};
    ceiling.rise = 0.0f;
    v.hazards.push_back(ceiling);
    std::vector<eng::Vec2> path;
    EXPECT_GT(pilot.predict(v, 1.8f, path), 0.0f) << "riding on, the ball meets the ceiling";
    EXPECT_EQ(pilot.predict(v, 0.0f, path), 0.0f) << "through the gap it falls away from it";
    EXPECT_LT(lowestY(path), -2.5f);
}

TEST(BotForesight, IceOverTheSpotHoldsBackTheRevive) {
    eng::World world;
    app::BotPilot pilot(world);
    struct Case {
        const char* what;
        eng::Vec2 ice;
        bool over;
    };
    // The dead ball lies at (0, -4.95); ice falls at 1.6 units/s, its shard 1.1 long.
    const Case cases[] = {
        {"shard through the spot", {0.1f, -4.6f}, true},
        {"shard arriving in half a second", {0.0f, -3.6f}, true},
        {"shard two seconds away", {0.0f, -0.5f}, false},
        {"shard already past", {0.0f, -6.4f}, false},
        {"shard falling beside the spot", {0.9f, -4.9f}, false},
    };
    for (const Case& c : cases) {
        app::BotView v;
        v.valid = true;
        v.over = true;
        v.ball = {0.0f, -4.95f};
        app::BotHazard ice;
        ice.ice = true;
        ice.pos = c.ice;
        ice.half = {0.1f, 0.55f};
        ice.own = {0.0f, -1.6f};
        v.hazards.push_back(ice);
        EXPECT_EQ(pilot.iceOverSpot(v), c.over) << c.what;
        // A saw or a strip there does not matter: the revived ball is spared by them.
        v.hazards[0].ice = false;
        EXPECT_FALSE(pilot.iceOverSpot(v)) << c.what;
    }
}

TEST(BotForesight, APatrollingTrapTurnsAtItsBounds) {
    app::BotHazard saw;
    saw.pos = {2.0f, 0.0f};
    saw.own = {2.0f, 0.0f};
    saw.bounceLo = -2.5f;
    saw.bounceHi = 2.5f;
    saw.rise = 1.0f;
    const eng::Vec2 later = saw.at(1.0f);
    // 0.5 to the right bound, then 1.5 back: x 1.0, and it rose 1.0 all the while.
    EXPECT_NEAR(later.x, 1.0f, 0.11f);
    EXPECT_NEAR(later.y, 1.0f, 1e-3f);
    app::BotHazard still = saw;
    still.bounceLo = 1.0f;
    still.bounceHi = -1.0f;  // no patrol: straight on
    EXPECT_NEAR(still.at(1.0f).x, 4.0f, 1e-3f);
}

// ---- the options

TEST(BotOptions, BotCombinesWithAPlayedRunButNotWithAScriptOrTheDemo) {
    struct Case {
        std::vector<std::string> args;
        std::string errorMentions;  // empty: accepted
    };
    const Case cases[] = {
        {{"--bot"}, ""},
        {{"--headless", "--bot", "--scene", "3", "--seed", "7", "--record", "r.txt"}, ""},
        {{"--bot", "--input", "script.txt"}, "--input"},
        {{"--input", "script.txt", "--bot"}, "--input"},
        {{"--bot", "--demo"}, "--demo"},
    };
    for (const Case& c : cases) {
        const app::ParseResult r = app::parseOptions(c.args);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        if (c.errorMentions.empty()) {
            EXPECT_EQ(r.error, "") << line;
            EXPECT_TRUE(r.options.bot) << line;
        } else {
            EXPECT_NE(r.error.find(c.errorMentions), std::string::npos) << line << ": " << r.error;
        }
    }
    EXPECT_NE(app::usage().find("--bot"), std::string::npos);
}

// ---- the screens, in the real program driven by the bot

class BotGame {
public:
    BotGame(const testsupport::ScratchDir& dir, std::optional<int> scene) {
        app::Options o;
        o.headless = true;
        o.bot = true;
        o.scene = scene;
        o.seed = 1;
        o.frames = 100000;  // a frame limit: the bot plays on past wins and defeats
        o.dataDir = dir.str();
        app_ = std::make_unique<app::App>(o);
    }
    bool start() {
        std::string error;
        const bool ok = app_->start(error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    app::App& app() { return *app_; }
    app::BotPilot& pilot() { return app_->bot()->pilot(); }
    eng::World& world() { return app_->engine().world(); }
    // Steps until done() or the limit; true if done() came true.
    template <class Done>
    bool stepUntil(Done done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            app_->step();
        }
        return done();
    }

private:
    std::unique_ptr<app::App> app_;
};

GameControl* control(eng::World& world) {
    GameControl* gc = GameControl::instance.get();
    return gc && gc->sceneObject().world() == &world ? gc : nullptr;
}

eng::Vec2 ballAt(eng::World& world) {
    eng::SceneObject* ball = world.find("Player/Ball");
    return ball ? ball->transform().position().xy() : eng::Vec2{};
}

class BotScreens : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    testsupport::ScratchDir dir{"ds-bot-screens"};
};

TEST_F(BotScreens, RevivesOnceByTheVideoAndRetriesAfterTheSecondDeath) {
    BotGame game(dir, 1);
    ASSERT_TRUE(game.start());
    eng::World& world = game.world();
    ASSERT_TRUE(game.stepUntil([&] { return control(world) && control(world)->playerFall; }, 1200))
        << "the bot never dropped into the first platform";
    GameControl* first = control(world);

    // A death the test causes; the bot has to find the revive button and sit out the video.
    first->playerDead(ballAt(world));
    bool videoShown = false;
    ASSERT_TRUE(game.stepUntil(
        [&] {
            videoShown = videoShown || game.app().engine().ads().isShowing();
            return !first->gameOver;
        },
        900))
        << "not revived";
    game.app().step();  // the bot sees the ball back at its next look
    EXPECT_TRUE(videoShown);
    EXPECT_EQ(game.pilot().deaths(), 1);
    EXPECT_EQ(game.pilot().revives(), 1);
    EXPECT_EQ(first->revivesSoFar(), 1);
    ASSERT_TRUE(game.stepUntil([&] { return !first->justRevived; }, 600));

    // The second death offers no video: the bot taps Retry, which loads the level afresh.
    ASSERT_FALSE(first->gameOver) << "the bot died again on its own";
    first->playerDead(ballAt(world));
    game.app().step();
    eng::SceneObject* button = first->watchVideoButton.get();
    EXPECT_FALSE(button && button->activeInHierarchy());
    ASSERT_TRUE(game.stepUntil([&] { return control(world) && control(world) != first; }, 600))
        << "no retry";
    EXPECT_EQ(world.sceneIndex(), 1);
    EXPECT_FALSE(control(world)->gameOver);
    EXPECT_EQ(game.pilot().deaths(), 2);
    EXPECT_EQ(game.pilot().revives(), 1);
}

TEST_F(BotScreens, PlaysFromTheMenuThroughLevelOneIntoLevelTwo) {
    BotGame game(dir, std::nullopt);
    ASSERT_TRUE(game.start());
    eng::World& world = game.world();
    ASSERT_EQ(world.sceneIndex(), 0);
    ASSERT_TRUE(game.stepUntil([&] { return world.sceneIndex() == 1; }, 600)) << "Play was not tapped";
    // The win screen moves on only on a fresh touch, so getting here means the steering finger
    // was lifted first.
    ASSERT_TRUE(game.stepUntil([&] { return world.sceneIndex() == 2; }, 60 * 150)) << "level 1 not won";
    EXPECT_EQ(game.pilot().wins(), 1);
    EXPECT_EQ(game.pilot().deaths(), 0);
    EXPECT_EQ(game.app().engine().prefs().getInt("ReachedLevel", 0), 2);
}

// ---- whole runs of the program, as processes

struct ProgramRun {
    int code = -1;
    std::string output;
    nlohmann::json report;
};

ProgramRun runProgram(const std::string& args, const std::string& reportPath) {
    ProgramRun r;
    const std::string cmd = std::string(DS_APP_PATH) + " " + args + " --report " + reportPath + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(reportPath);
    r.report = nlohmann::json::parse(in, nullptr, false);
    return r;
}

TEST(BotRun, AHeadlessRunStopsAtTheWinAndRecordsAReplayableRun) {
    testsupport::ScratchDir played("ds-bot-played"), replayed("ds-bot-replayed");
    const std::string recording = played.file("bot.txt");
    const ProgramRun bot = runProgram("--headless --bot --scene 2 --seed 5 --data-dir " + played.str() + " --record " + recording,
                               played.file("r.json"));
    ASSERT_EQ(bot.code, 0) << bot.output;
    ASSERT_FALSE(bot.report.is_discarded()) << bot.output;
    const nlohmann::json& j = bot.report;
    EXPECT_EQ(j["sceneIndex"], 2);
    EXPECT_EQ(j["gameWin"], true);
    EXPECT_EQ(j["bot"]["deaths"], 0);
    EXPECT_EQ(j["bot"]["wins"], 1);
    EXPECT_EQ(j["bot"]["runOver"], true);
    EXPECT_GT(j["bot"]["coinsTaken"].get<int>(), 0);
    EXPECT_LE(j["bot"]["coinsTaken"].get<int>(), j["score"].get<int>());
    // It stopped at the win instead of running to the frame cap.
    EXPECT_LT(j["frames"].get<long>(), 60L * 150);
    EXPECT_EQ(j["prefs"]["Coin"], j["score"]) << "the win banks the score";
    // Platforms score one point each and coins one each (the normal ball has no multiplier), so
    // the drops the report counts are the rest of the score.
    EXPECT_GT(j["platformDrops"].get<int>(), 5);
    EXPECT_EQ(j["platformDrops"].get<int>(), j["score"].get<int>() - j["bot"]["coinsTaken"].get<int>());
    const nlohmann::json& view = j["platformsInView"];
    EXPECT_GT(view["frames"].get<long>(), 60L * 20) << "counted from the first drop on";
    double shares = 0.0;
    for (const char* k : {"0", "1", "2", "3+"}) shares += view["share"][k].get<double>();
    EXPECT_NEAR(shares, 1.0, 1e-9);
    EXPECT_GE(view["median"].get<int>(), 2);
    EXPECT_GT(view["share"]["2"].get<double>() + view["share"]["3+"].get<double>(), 0.9)
        << "below the ball the shaft shows platforms";
    EXPECT_EQ(j["enterFinishCollider"], true) << "the ball passes the finish trigger on its way to the win";

    // The recording, replayed on the same seed, ends in the same state.
    const ProgramRun replay = runProgram("--headless --scene 2 --seed 5 --data-dir " + replayed.str() + " --input " + recording,
                                  replayed.file("r.json"));
    ASSERT_EQ(replay.code, 0) << replay.output;
    ASSERT_FALSE(replay.report.is_discarded()) << replay.output;
    EXPECT_EQ(replay.report["gameWin"], true);
    EXPECT_EQ(replay.report["score"], j["score"]);
    EXPECT_EQ(replay.report["stateHash"], j["stateHash"]);
}

// A kind of hazard the bot was never told about is seen all the same: hazards say what they are.
class TestSaw : public eng::Component, public Hazard {
public:
    HazardKind hazardKind() const override { return HazardKind::Contact; }
};

TEST_F(BotScreens, SeesAHazardOfAKindNobodyToldItAbout) {
    BotGame game(dir, 1);
    ASSERT_TRUE(game.start());
    eng::SceneObject& saw = game.world().createObject("Saw");
    saw.addComponent<TestSaw>();
    saw.transform().setPosition(eng::Vec3{1.25f, -1.5f, 0.0f});
    int seen = 0;
    for (const app::BotHazard& h : game.pilot().observe(true).hazards) {
        if (!h.ice && std::fabs(h.pos.x - 1.25f) < 1e-3f && std::fabs(h.pos.y + 1.5f) < 1e-3f) ++seen;
    }
    EXPECT_EQ(seen, 1);
}

// A player who stops steering after the first drop only rides: the rising world carries the ball
// into the still ceiling. From level 3 on that kills it within 30 s of the first drop, on at
// least nine seeds in ten; levels 1 and 2 give a rider longer, but it still dies.
TEST(BotRun, ABallThatOnlyRidesDiesSoonAfterTheFirstDrop) {
    for (int level : {1, 3, 9, 16, 24, 31, 38, 45}) {
        int diedInTime = 0;
        const int seeds = level <= 2 ? 2 : 10;
        for (int seed = 1; seed <= seeds; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
            testsupport::ScratchDir dir("ds-bot-rides");
            const ProgramRun run = runProgram("--headless --bot-rides --scene " + std::to_string(level) + " --seed " +
                                                  std::to_string(seed) + " --data-dir " + dir.str(),
                                              dir.file("r.json"));
            ASSERT_EQ(run.code, 0) << run.output;
            ASSERT_FALSE(run.report.is_discarded()) << run.output;
            EXPECT_EQ(run.report["gameOver"], true) << "the rider's run ends in a death";
            EXPECT_EQ(run.report["gameWin"], false);
            EXPECT_GE(run.report["platformDrops"].get<int>(), 1) << "it dropped once before it let go";
            // Frames counted in view are the frames alive after the first drop.
            const double alive = run.report["platformsInView"]["frames"].get<double>() / 60.0;
            if (level <= 2) EXPECT_LT(alive, 60.0);
            else if (alive < 30.0) ++diedInTime;
        }
        if (level > 2) EXPECT_GE(diedInTime, 9) << "level " << level;
    }
}

}  // namespace
