// A player who reads the prompt, or simply waits, at the start of a level: two minutes with no
// touch, then the built-in player plays the level. The wait must change nothing in the shaft:
// every platform is where the level put it, the ball is still over the platform it started
// on, and the ball then drops through the shaft as it would have without the wait.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "app/bot/BotPilot.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/physics/Rigidbody.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"
#include "support/scratch_dir.h"

namespace {

[[maybe_unused]] constexpr int kLevels = 45;
constexpr long kWaitFrames = 60L * 120;  // two minutes at the headless 60 frames a second

class NoTouch : public eng::InputBackend {
public:
    void poll(eng::InputFrame& out) override { out = eng::InputFrame{}; }
};

struct PlatformAt {
    const Ground* ground;
    eng::Vec3 position;
};

class StartWait : public ::testing::TestWithParam<int> {};

TEST_P(StartWait, TwoMinutesAtTheStartLeaveTheShaftWholeAndTheLevelPlayable) {
    testsupport::ScratchDir dir("ds-startwait");
    app::Options o;
    o.headless = true;
    o.bot = true;
    o.scene = GetParam();
    o.seed = 1;
    o.dataDir = dir.str();
    app::App app(o);
    std::string error;
    ASSERT_TRUE(app.start(error)) << error;
    eng::World& world = app.engine().world();

    NoTouch idle;
    app.engine().input().setBackend(&idle);
    // One second to let the ball settle on its platform.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(app.step());
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->player);
    const eng::Vec3 ballStart = gc->player->transform().position();

    std::vector<PlatformAt> platforms;
    const Ground* under = nullptr;  // the nearest scoring trigger below the ball
    for (const Ground* g : world.findAll<Ground>()) {
        const eng::Vec3 p = g->transform().position();
        platforms.push_back({g, p});
        if (p.y < ballStart.y && (!under || p.y > under->transform().position().y)) under = g;
    }
    ASSERT_FALSE(platforms.empty());
    ASSERT_NE(under, nullptr) << "no platform below the ball at the start";
    const float underY = under->transform().position().y;

    for (long i = 0; i < kWaitFrames; ++i) ASSERT_TRUE(app.step());

    EXPECT_FALSE(gc->playerFall) << "the level started without a touch";
    EXPECT_FALSE(gc->gameOver);
    // Every platform still there and unmoved.
    const std::vector<Ground*> now = world.findAll<Ground>();
    for (const PlatformAt& was : platforms) {
        bool found = false;
        for (const Ground* g : now) {
            if (g != was.ground) continue;
            found = true;
            const eng::Vec3 p = g->transform().position();
            EXPECT_NEAR(p.x, was.position.x, 1e-4f) << g->sceneObject().path();
            EXPECT_NEAR(p.y, was.position.y, 1e-4f) << g->sceneObject().path();
        }
        EXPECT_TRUE(found) << "a platform at y " << was.position.y << " went away during the wait";
    }
    EXPECT_EQ(now.size(), platforms.size()) << "platforms appeared during the wait";
    // The ball is still over the platform it started on, and shown.
    const eng::Vec3 ball = gc->player->transform().position();
    EXPECT_TRUE(gc->playerParent->activeInHierarchy());
    EXPECT_NEAR(ball.x, ballStart.x, 0.5f);
    EXPECT_GT(ball.y, underY);
    EXPECT_LT(ball.y, underY + 3.0f);

    // Now the player plays: the built-in player takes over. The ball drops into the platform it
    // waited on at once, and the shaft below goes on: platforms keep coming and the ball keeps
    // dropping through them (each one it drops through breaks, so a lost handle is a drop).
    app.engine().input().setBackend(app.bot());
    std::vector<eng::ObjectHandle> seen;
    int drops = 0;
    long fallFrame = -1;
    bool running = true;
    for (long f = 0; f < 60L * 30 && running; ++f) {
        running = app.step();
        if (gc->playerFall && fallFrame < 0) fallFrame = f;
        for (auto it = seen.begin(); it != seen.end();) {
            if (!it->get()) {
                ++drops;
                it = seen.erase(it);
            } else {
                ++it;
            }
        }
        for (const Ground* g : world.findAll<Ground>()) {
            const eng::ObjectHandle h = g->sceneObject().handle();
            bool known = false;
            for (const eng::ObjectHandle& k : seen) known = known || k.get() == h.get();
            if (!known) seen.push_back(h);
        }
    }
    ASSERT_GE(fallFrame, 0) << "the ball never dropped after the wait";
    EXPECT_LT(fallFrame, 60L * 3) << "the first drop took " << fallFrame << " frames of play";
    EXPECT_GE(drops, 3) << "platforms dropped through in the first 30 s of play";
}

#ifdef DS_SANITIZE_LEVELS
// The sanitizer build waits on a level of each kind (the list is in CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(Levels, StartWait, ::testing::Values(DS_SANITIZE_LEVELS));
#else
INSTANTIATE_TEST_SUITE_P(Levels, StartWait, ::testing::Range(1, kLevels + 1));
#endif

}  // namespace
