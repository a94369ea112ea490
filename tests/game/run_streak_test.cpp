// The ball's streak of drops: platforms dropped through one after another without landing. It
// counts, climbs in pitch, bursts, and ends on a landing or a death; the score stays the
// platforms' own, whatever the ball.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/run/DropStreak.h"
#include "game/run/Ground.h"
#include "run_fixture.h"

namespace {

using runtest::LevelOptions;
using runtest::RunWorld;

// A scoring trigger with nothing around it: the ball falls straight through.
void addGap(eng::World& w, float y) {
    auto& gap = w.createObject("Gap");
    gap.transform().setPosition(eng::Vec3{0.0f, y, 0.0f});
    auto& box = gap.addComponent<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = {1.0f, 0.3f};
    gap.addComponent<Ground>().score = 1.0f;
}

eng::SceneObject& addFloor(eng::World& w, float y) {
    auto& floor = w.createObject("Floor");
    floor.transform().setPosition(eng::Vec3{0.0f, y, 0.0f});
    floor.addComponent<eng::BoxCollider>().size = {6.0f, 0.4f};
    return floor;
}

class DropStreakTest : public ::testing::Test {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }

    // The ball at (0, -2) over three gaps and a floor; its streak label and burst made in code.
    void build(const std::string& ballName) {
        LevelOptions opt;
        opt.withPool = false;
        opt.ballName = ballName;
        opt.tweak = [this](runtest::Level& L) {
            eng::World& w = *L.ball->world();
            for (float y : {-3.0f, -4.5f, -6.0f}) addGap(w, y);
            floor_ = &addFloor(w, -8.0f);
            auto& labelObject = w.createObject("StreakLabel");
            labelObject.setActive(false);
            label_ = &labelObject.addComponent<eng::Text>();
            streak_ = &L.ball->addComponent<DropStreak>();
            streak_->label = label_;
            streak_->burst = runtest::makeTemplate("StreakBurst", nlohmann::json{{"name", "StreakBurst"}});
        };
        run.buildLevel(opt);
    }

    RunWorld run;
    DropStreak* streak_ = nullptr;
    eng::Text* label_ = nullptr;
    eng::SceneObject* floor_ = nullptr;
};

TEST_F(DropStreakTest, CountsDropsWithoutLandingAndLandingEndsIt) {
    build("Normal Ball");
    std::vector<int> seen;  // the streak after each change
    int last = 0;
    for (int i = 0; i < 240 && run.countNamed("Gap") > 0; ++i) {
        run.frame();
        if (streak_->streak() != last) seen.push_back(last = streak_->streak());
        if (streak_->streak() == 1) EXPECT_FALSE(label_->sceneObject().activeSelf()) << "one drop is no streak";
    }
    ASSERT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(label_->sceneObject().activeSelf());
    EXPECT_EQ(label_->text, "x3");
    EXPECT_EQ(run.countNamed("StreakBurst"), 1) << "the third drop bursts";
    EXPECT_EQ(run.played("Drop Streak"), 3);

    // It lands on the floor: the streak ends, the label goes after a moment.
    ASSERT_TRUE(run.frameUntil([&] { return streak_->streak() == 0; }, 120)) << "landing did not end it";
    EXPECT_EQ(streak_->longest(), 3);
    run.frames(90);
    EXPECT_FALSE(label_->sceneObject().activeSelf());

    // A new drop after the landing starts again from one.
    run.world.destroy(*floor_);
    addGap(run.world, -9.5f);
    ASSERT_TRUE(run.frameUntil([&] { return streak_->streak() == 1; }, 120));
}

TEST_F(DropStreakTest, PitchClimbsWithTheStreakUpToItsCeiling) {
    build("Normal Ball");
    ASSERT_TRUE(run.frameUntil([&] { return streak_->streak() == 3; }, 240));
    const Sound* s = AudioManager::instance->find("Drop Streak");
    ASSERT_TRUE(s && s->source);
    EXPECT_FLOAT_EQ(s->source->pitch, streak_->pitchFor(3));
    EXPECT_GT(streak_->pitchFor(2), streak_->pitchFor(1));
    EXPECT_GT(streak_->pitchFor(3), streak_->pitchFor(2));
    EXPECT_FLOAT_EQ(streak_->pitchFor(1), 1.0f);
    EXPECT_FLOAT_EQ(streak_->pitchFor(500), streak_->maxPitch);
}

TEST_F(DropStreakTest, TheScoreStaysThePlatformsOwn) {
    const struct {
        const char* ball;
        int score;
    } cases[] = {{"Normal Ball", 3}, {"Money Ball", 6}, {"King Ball", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ball);
        build(c.ball);
        ASSERT_TRUE(run.frameUntil([&] { return streak_->streak() == 3; }, 240));
        run.frames(5);
        EXPECT_EQ(run.level.control->currentScore(), c.score);
        EXPECT_EQ(run.level.scoreText->text, " " + std::to_string(c.score));
    }
}

TEST_F(DropStreakTest, DeathEndsTheStreak) {
    build("Normal Ball");
    ASSERT_TRUE(run.frameUntil([&] { return streak_->streak() == 2; }, 240));
    run.level.control->playerDead(run.level.ball->transform().position().xy());
    run.frame();
    EXPECT_EQ(streak_->streak(), 0);
    EXPECT_FALSE(label_->sceneObject().activeSelf());
}

}  // namespace
