// A revive on a shipped level with falling ice: the ball comes back where it died, so the ice
// that killed it, and any shard about to come down on that spot, must not kill it again. It
// lives past its first second back, and the shards it was spared from broke where the player
// can see it (the ice-break effect), while ice elsewhere keeps falling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Instantiate.h"
#include "game/pickups/IceFalling.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace {

class NoTouch : public eng::InputBackend {
public:
    void poll(eng::InputFrame& out) override { out = eng::InputFrame{}; }
};

int countNamed(const eng::World& w, const std::string& name) {
    int n = 0;
    w.forEachObject([&](eng::SceneObject& o) { n += o.name == name ? 1 : 0; });
    return n;
}

struct Shard {
    float dx, dy;  // from the ball's centre at the revive
};

struct Case {
    const char* what;
    int level;
    std::vector<Shard> threats;  // besides the one that killed the ball
};

TEST(ReviveOnIce, TheBallLivesPastItsFirstSecondBack) {
    const Case cases[] = {
        {"only the shard that killed it", 3, {}},
        {"a shard right above the spot", 3, {{0.0f, 1.2f}}},
        {"shards above, beside and below the spot", 5, {{0.4f, 2.5f}, {-0.5f, 5.0f}, {0.3f, -1.0f}}},
        {"on the fastest level, a shard well above", 45, {{0.0f, 9.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir("ds-revive-ice");
        app::Options o;
        o.headless = true;
        o.scene = c.level;
        o.seed = 1;
        o.frames = 1L << 30;
        o.dataDir = dir.str();
        app::App app(o);
        std::string error;
        ASSERT_TRUE(app.start(error)) << error;
        NoTouch idle;
        app.engine().input().setBackend(&idle);
        eng::World& world = app.engine().world();
        for (int i = 0; i < 60; ++i) app.step();
        GameControl* gc = GameControl::instance.get();
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->iceFalling) << "level " << c.level << " has no ice";
        // The world scrolls as after the first drop: the platform carries the ball up into
        // whatever hangs above it.
        gc->playerFall = true;
        for (int i = 0; i < 30; ++i) app.step();

        // A shard drops onto the ball and kills it.
        const eng::Vec2 spot = gc->player->transform().position().xy();
        eng::instantiate(world, gc->IceSpike, eng::Vec3{spot.x, spot.y + 0.3f, 0.0f});
        for (int i = 0; i < 5 && !gc->gameOver; ++i) app.step();
        ASSERT_TRUE(gc->gameOver) << "the shard did not kill the ball";
        const eng::Vec2 died = gc->player->transform().position().xy();
        for (const Shard& s : c.threats) {
            eng::instantiate(world, gc->IceSpike, eng::Vec3{died.x + s.dx, died.y + s.dy, 0.0f});
        }
        // Far to the side: no threat to the spot, so it keeps falling.
        const float farX = died.x > 0.0f ? died.x - 2.2f : died.x + 2.2f;
        eng::SceneObject* far = eng::instantiate(world, gc->IceSpike, eng::Vec3{farX, died.y + 1.0f, 0.0f});
        ASSERT_NE(far, nullptr);
        const eng::ObjectHandle farHandle = far->handle();
        const int breaksBefore = countNamed(world, "Ice Break");

        // The rewarded video ends at once: the worst case, the killer still at the spot.
        gc->playerRevived();
        EXPECT_EQ(countNamed(world, "Ice Break") - breaksBefore, static_cast<int>(c.threats.size()) + 1)
            << "each shard spared shows its break";
        for (int i = 0; i < 75; ++i) {
            app.step();
            ASSERT_FALSE(gc->gameOver) << "dead again " << i << " frames after the revive";
        }
        EXPECT_TRUE(gc->playerParent->activeInHierarchy());
        EXPECT_TRUE(farHandle.get()) << "ice far from the spot is not touched";
        for (IceFalling* ice : world.findAll<IceFalling>()) {
            const eng::Vec2 p = ice->transform().position().xy();
            EXPECT_FALSE(std::abs(p.x - died.x) < 0.5f && p.y > died.y - 1.0f && p.y < died.y + 3.0f)
                << "a shard still hangs over the spot at " << p.x << ", " << p.y;
        }
    }
}

}  // namespace
