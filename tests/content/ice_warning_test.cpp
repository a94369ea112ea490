// Threats the player must be able to see. Falling ice is announced: the built-in player plays
// shipped ice levels, and every spike that comes down to the ball's height had its warning
// badge up at the top edge of the view, over its column, at least a second before; once the
// spike is in view the badge goes. And the level that introduces the shield says, when the
// first shield is taken, that ice still kills through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "app/bot/BotPilot.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "game/pickups/IceWarning.h"
#include "game/pickups/ShieldNotice.h"
#include "engine/ui.h"
#include "engine/input.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace {

constexpr float kBallRadius = 0.25f;

struct Watched {
    eng::ObjectHandle spike;
    long shownAt = -1;    // first frame with the badge up
    bool reached = false; // its tip came down to the ball's top
};

struct IceCase {
    int level;
    int width, height;  // the screen: the HUD's strip and the view scale differently on each
};

class IceWarningRun : public ::testing::TestWithParam<IceCase> {};

// A screen box is clear of another when they share no pixel.
bool overlaps(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(IceWarningRun, EverySpikeThatReachesTheBallWasAnnouncedASecondBefore) {
    testsupport::ScratchDir dir("ds-ice-warning");
    app::Options o;
    o.headless = true;
    o.bot = true;
    o.scene = GetParam().level;
    o.screenWidth = GetParam().width;
    o.screenHeight = GetParam().height;
    o.seed = 2;
    o.dataDir = dir.str();
    app::App app(o);
    std::string error;
    ASSERT_TRUE(app.start(error)) << error;
    eng::World& world = app.engine().world();

    // What the HUD draws along the top of the screen.
    std::vector<eng::RectTransform*> hudTop;
    for (const char* path : {"Canvas/HUD/Top Strip", "Canvas/HUD/Pause"}) {
        eng::SceneObject* o = world.find(path);
        ASSERT_NE(o, nullptr) << path;
        hudTop.push_back(o->getComponent<eng::RectTransform>());
        ASSERT_NE(hudTop.back(), nullptr) << path;
    }
    const eng::Screen* screen = world.service<eng::Screen>();
    ASSERT_NE(screen, nullptr);

    std::vector<Watched> watched;
    int reached = 0;
    long shownFrames = 0;
    long frame = 0;
    while (app.step()) {
        ++frame;
        GameControl* gc = GameControl::instance.get();
        eng::Camera* camera = eng::Camera::main(world);
        if (!gc || !camera || !gc->player) continue;
        const eng::Rect column = camera->column();
        const float top = camera->screenToWorld(eng::Vec2{column.x, column.y + column.height}).y;
        const float ballTop = gc->player->transform().position().y + kBallRadius;
        for (IceWarning* w : world.findAll<IceWarning>()) {
            const eng::ObjectHandle h = w->sceneObject().handle();
            Watched* it = nullptr;
            for (Watched& k : watched) it = k.spike.get() == h.get() ? &k : it;
            if (!it) {
                watched.push_back({h});
                it = &watched.back();
            }
            if (w->showing()) {
                if (it->shownAt < 0) it->shownAt = frame;
                // The badge is inside the view, at its top, over the spike's column.
                eng::SceneObject* badge = w->marker.get();
                ASSERT_NE(badge, nullptr);
                ASSERT_TRUE(badge->activeInHierarchy());
                const eng::Vec3 b = badge->transform().position();
                EXPECT_LT(b.y, top);
                EXPECT_GT(b.y, top - 1.0f);
                EXPECT_GT(w->transform().position().y - w->tipBelow, top) << "a badge for a spike in view";
                // Seen whole: on the screen, and under nothing the HUD draws at the top.
                const auto* sprite = badge->getComponent<eng::SpriteRenderer>();
                ASSERT_NE(sprite, nullptr);
                const eng::Vec3 lo = camera->worldToScreen(eng::Vec3{sprite->boundsMin().x, sprite->boundsMin().y, 0});
                const eng::Vec3 hi = camera->worldToScreen(eng::Vec3{sprite->boundsMax().x, sprite->boundsMax().y, 0});
                const eng::Rect box{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
                ++shownFrames;
                // Over the spike's column: the spike's own picture and the badge share columns
                // of pixels (by a wall the badge is kept whole inside the view).
                const auto* shard = w->sceneObject().getComponent<eng::SpriteRenderer>();
                ASSERT_NE(shard, nullptr);
                const float shardLo = camera->worldToScreen(eng::Vec3{shard->boundsMin().x, 0, 0}).x;
                const float shardHi = camera->worldToScreen(eng::Vec3{shard->boundsMax().x, 0, 0}).x;
                EXPECT_TRUE(shardLo < box.x + box.width && box.x < shardHi)
                    << "frame " << frame << ": the badge is not over the spike's column";
                EXPECT_GE(box.x, -0.5f) << "frame " << frame;
                EXPECT_LE(box.x + box.width, screen->width + 0.5f) << "frame " << frame;
                EXPECT_LE(box.y + box.height, static_cast<float>(screen->height)) << "frame " << frame;
                for (eng::RectTransform* r : hudTop)
                    EXPECT_FALSE(overlaps(box, r->screenRect()))
                        << "frame " << frame << ": the badge is under " << r->sceneObject().name;
            }
            const float tip = w->transform().position().y - w->tipBelow;
            if (!it->reached && !gc->gameOver && tip <= ballTop) {
                it->reached = true;
                ++reached;
                ASSERT_GE(it->shownAt, 0) << "a spike reached the ball's height unannounced at frame " << frame;
                EXPECT_GE(static_cast<double>(frame - it->shownAt) / 60.0, 1.0)
                    << "announced only " << (frame - it->shownAt) << " frames before it reached the ball's height";
            }
        }
    }
    EXPECT_GT(reached, 0) << "no spike came down to the ball: the check saw nothing";
    EXPECT_GT(shownFrames, 0);
}

// Levels in which spikes come down to the bot's ball on seed 2: on the early levels of the shaft
// it drops faster than the ice falls and no spike ever reaches it.
INSTANTIATE_TEST_SUITE_P(IceLevels, IceWarningRun,
                         ::testing::Values(IceCase{20, 540, 960}, IceCase{30, 1080, 1920}, IceCase{36, 1200, 1600},
                                           IceCase{45, 1080, 2400}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

class NoTouch : public eng::InputBackend {
public:
    void poll(eng::InputFrame& out) override { out = eng::InputFrame{}; }
};

std::string allText(eng::SceneObject& o) {
    std::string out;
    std::vector<eng::Text*> texts;
    o.getComponentsInChildren<eng::Text>(texts, true);
    for (eng::Text* t : texts) out += t->text + " ";
    return out;
}

TEST(ShieldNotice, TheFirstShieldOfTheShieldLevelSaysIceStillKills) {
    for (int level = 1; level <= 45; ++level) {
        testsupport::ScratchDir dir("ds-shield-notice");
        app::Options o;
        o.headless = true;
        o.scene = level;
        o.frames = 1L << 30;
        o.dataDir = dir.str();
        app::App app(o);
        std::string error;
        ASSERT_TRUE(app.start(error)) << error;
        NoTouch idle;
        app.engine().input().setBackend(&idle);
        for (int i = 0; i < 30; ++i) app.step();
        eng::World& world = app.engine().world();
        auto* notice = world.findFirst<ShieldNotice>();
        bool hasShield = false;
        world.forEachObject([&](eng::SceneObject& obj) { hasShield = hasShield || obj.name.rfind("Shield ", 0) == 0; });
        if (level != 2) {
            // Only the level that brings the first shield explains it.
            EXPECT_EQ(notice, nullptr) << "level " << level;
            continue;
        }
        ASSERT_TRUE(hasShield) << "level 2 introduces the shield";
        ASSERT_NE(notice, nullptr);
        eng::SceneObject* card = notice->notice.get();
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->activeInHierarchy()) << "shown before any shield";

        GameControl* gc = GameControl::instance.get();
        gc->activateShield();
        app.step();
        ASSERT_TRUE(card->activeInHierarchy());
        const std::string words = allText(*card);
        EXPECT_NE(words.find("Ice"), std::string::npos) << words;
        EXPECT_NE(words.find("hield"), std::string::npos) << words;
        // On the screen, and clear of the top quarter where the ball rides.
        auto* rect = card->getComponent<eng::RectTransform>();
        ASSERT_NE(rect, nullptr);
        const eng::Rect r = rect->screenRect();
        const eng::Screen* screen = world.service<eng::Screen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.x + r.width, static_cast<float>(screen->width));
        EXPECT_LE(r.y + r.height, static_cast<float>(screen->height) * 0.75f);
        EXPECT_FALSE(gc->gamePause) << "the notice does not stop the run";

        // It goes by itself, and a second shield does not bring it back.
        for (int i = 0; i < 60 * 6; ++i) app.step();
        EXPECT_FALSE(card->activeInHierarchy());
        gc->activateShield();
        for (int i = 0; i < 5; ++i) app.step();
        EXPECT_FALSE(card->activeInHierarchy());
    }
}

}  // namespace
