// A ball the ceiling cannot kill (revived after dying on it, or shielded) and that rides on is
// pressed by its rising platform against the solid lid above the spikes. Caught between the two,
// it must come out below, through the platform, and play on in the shaft: never out through the
// lid, where it would ride away above the ceiling, out of the level, for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/App.h"
#include "app/Options.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/physics/Rigidbody.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace {

// A finger held near the left edge from frame 60 for `hold` frames, then nothing: the ball is
// steered onto the left-hand slab, then left to ride.
class HoldLeft : public eng::InputBackend {
public:
    explicit HoldLeft(int hold) : hold_(hold) {}
    void poll(eng::InputFrame& out) override {
        out = eng::InputFrame{};
        out.pointer = {20.0f, 351.0f};
        if (frame_ >= 60 && frame_ < 60 + hold_) out.touches = 1;
        ++frame_;
    }

private:
    int hold_;
    int frame_ = 0;
};

enum class Guard { Revived, Shielded };

struct Case {
    int level;
    int hold;  // frames the finger steers left: where on the slab the ball rides
    Guard guard;
};

void rideIntoTheLid(const Case& c) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", steered left for " + std::to_string(c.hold) +
                 " frames, " + (c.guard == Guard::Revived ? "revived" : "shielded"));
    testsupport::ScratchDir dir("ds-ceiling-squeeze");
    app::Options o;
    o.headless = true;
    o.scene = c.level;
    o.seed = 1;
    o.frames = 1L << 30;
    o.dataDir = dir.str();
    o.screenWidth = 270;
    o.screenHeight = 585;
    app::App app(o);
    std::string error;
    ASSERT_TRUE(app.start(error)) << error;
    HoldLeft finger(c.hold);
    app.engine().input().setBackend(&finger);
    eng::World& world = app.engine().world();
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    const eng::SceneObject* ceiling = world.find("Ceiling");
    ASSERT_NE(ceiling, nullptr);
    const float ceilingY = ceiling->transform().position().y;
    auto ballY = [&] { return gc->player->transform().position().y; };

    // The ball rides its platform up under the ceiling.
    int frame = 0;
    if (c.guard == Guard::Shielded) {
        for (; frame < 60 + c.hold + 1; ++frame) app.step();
        gc->shieldReductionSpeed = 0.0f;  // the shield lasts the whole ride
        gc->activateShield();
    }
    for (; frame < 6000 && !gc->gameOver && ballY() < ceilingY - 0.5f; ++frame) app.step();
    ASSERT_TRUE(gc->playerFall) << "the ball never dropped";
    if (c.guard == Guard::Revived) {
        for (; frame < 6000 && !gc->gameOver; ++frame) app.step();
        ASSERT_TRUE(gc->gameOver) << "the ball never died";
        for (int i = 0; i < 30; ++i) app.step();
        gc->playerRevived();
    }

    // The platform goes on rising into the lid. Caught between them, the ball comes out
    // below within the protected time, and never goes up through the lid.
    const int guarded = static_cast<int>(gc->justRevivedBufffer * 60.0f) - 1;
    // (The lid's underside is 0.35 above the spike row's middle: a ball touches it at 0.1. A ball
    // 0.9 above has gone through: a lid as thin as 0.3 would be under it.)
    float highest = ballY();
    bool pressed = false, below = false;
    for (int i = 0; i < guarded && !below; ++i) {
        app.step();
        ASSERT_FALSE(gc->gameOver) << "dead " << i << " frames into the protected time";
        highest = std::max(highest, ballY());
        if (highest > ceilingY + 0.9f) break;
        pressed = pressed || ballY() > ceilingY + 0.1f;
        below = pressed && ballY() < ceilingY - 0.6f;
    }
    EXPECT_LT(highest, ceilingY + 0.9f) << "the ball went up through the lid";
    EXPECT_TRUE(pressed) << "the ball never reached the lid";
    EXPECT_TRUE(below) << "the ball never came out below the platform that pressed it";
    EXPECT_TRUE(gc->playerParent->activeInHierarchy());
}

TEST(CeilingSqueeze, AProtectedBallCaughtUnderTheLidComesOutBelowAndPlaysOn) {
    const Case cases[] = {
        {1, 10, Guard::Revived}, {1, 20, Guard::Revived}, {1, 45, Guard::Revived},
        {1, 10, Guard::Shielded}, {1, 30, Guard::Shielded}, {1, 45, Guard::Shielded},
    };
    for (const Case& c : cases) rideIntoTheLid(c);
}

}  // namespace
