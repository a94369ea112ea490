// The shipped scenes and templates: every file of the build list and every template loads with
// no warning, and each level scene is whole when started on its own (--scene N) and laid out by
// the rules in assets/scenes/LEVELS.md. Winning each level is ds_bot's test (tools/bot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/pickups/AddPoint.h"
#include "game/pickups/DiagonalMovingTrap.h"
#include "game/pickups/Finish.h"
#include "game/pickups/Lightning.h"
#include "game/pickups/Magnet.h"
#include "game/pickups/MovingTrap.h"
#include "game/pickups/PlayerDamager.h"
#include "game/pickups/Shield.h"
#include "game/pickups/TutorialActivator.h"
#include "game/run/CameraFollow.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"
#include "game/run/GroundPool.h"
#include "game/run/Player.h"
#include "game/services/AdsManager.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 45;
constexpr float kFinishRaise = 8.69f;  // one 10-unit screen less 1.31, as the run controller places it

const std::vector<std::string> kSoundNames = {
    "Main Menu",    "Theme",  "Theme Music Garden", "Theme Music Night", "Coin Collect", "Power Up Collect",
    "Ice Breaking", "Bounce", "Player Death",       "Win Sound",         "Button Click", "Drop Streak"};

int warningsAndErrors(const eng::LogCapture& log) {
    return log.count(eng::LogLevel::Warning) + log.count(eng::LogLevel::Error);
}

std::string firstProblem(const eng::LogCapture& log) {
    for (const auto& e : log.entries()) {
        if (e.level != eng::LogLevel::Info) return e.message;
    }
    return {};
}

TEST(ShippedContent, EveryBuildListSceneAndEveryTemplateLoadsWithoutWarnings) {
    eng::LogCapture log;
    std::string error;
    auto list = eng::BuildList::load("scenes/build_list.json", eng::defaultAssetRoot(), error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->entries().size(), static_cast<size_t>(kLevels + 1))
        << "the menu and the 45 levels";
    for (int n = 1; n <= kLevels; ++n) {
        const eng::BuildListEntry* e = list->at(n);
        ASSERT_NE(e, nullptr) << "level " << n << " is not in the build list";
        EXPECT_EQ(e->name, "Level " + std::to_string(n));
        char file[32];
        std::snprintf(file, sizeof file, "scenes/level_%02d.json", n);
        EXPECT_NE(e->file.find(file), std::string::npos) << e->file;
    }
    for (const auto& entry : list->entries()) {
        eng::SceneLoader loader(entry.file);
        EXPECT_TRUE(loader.loadAll()) << loader.error();
        // Built as read, so the start-up check never holds a scene's whole document: an object
        // with a key after its "children" makes the loader read the file whole.
        EXPECT_TRUE(loader.builtAsRead()) << entry.file << " was read as a whole document";
    }
    int templates = 0;
    for (const auto& f : fs::directory_iterator(fs::path(eng::defaultAssetRoot()) / "templates")) {
        if (f.path().extension() != ".json") continue;
        ++templates;
        const std::string rel = "templates/" + f.path().filename().string();
        EXPECT_TRUE(eng::TemplateLibrary::global().load(rel, eng::defaultAssetRoot(), error)) << error;
    }
    EXPECT_GT(templates, 10);
    EXPECT_EQ(warningsAndErrors(log), 0) << firstProblem(log);
}

// One level started on its own, as `dropshaft --headless --scene N` does.
class LevelScene : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        app::Options o;
        o.headless = true;
        o.scene = GetParam();
        o.frames = 1L << 30;
        o.dataDir = dir_.str();
        app_ = std::make_unique<app::App>(o);
        std::string error;
        ASSERT_TRUE(app_->start(error)) << error;
    }
    void TearDown() override { app_.reset(); }
    eng::World& world() { return app_->engine().world(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step();
    }
    GameControl& control() {
        GameControl* gc = GameControl::instance.get();
        EXPECT_NE(gc, nullptr);
        return *gc;
    }

    testsupport::ScratchDir dir_{"ds-levels"};
    std::unique_ptr<app::App> app_;
};

TEST_P(LevelScene, StartsWholeWithItsOwnServicesAndNoWarnings) {
    eng::LogCapture log;
    frames(120);
    EXPECT_EQ(warningsAndErrors(log), 0) << firstProblem(log);
    EXPECT_EQ(world().sceneName(), "Level " + std::to_string(GetParam()));

    GameControl& gc = control();
    EXPECT_EQ(gc.sceneObject().world(), &world());
    ASSERT_TRUE(AdsManager::instance);
    EXPECT_EQ(AdsManager::instance->sceneObject().world(), &world());
    ASSERT_TRUE(ChosenBall::instance);
    EXPECT_FALSE(ChosenBall::instance->ballSkin.BallName.empty());
    EXPECT_FALSE(ChosenBall::instance->ballSkin.BallImage.path.empty());
    ASSERT_TRUE(AudioManager::instance);
    for (const std::string& name : kSoundNames) {
        const auto& sounds = AudioManager::instance->sounds;
        auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
        ASSERT_NE(it, sounds.end()) << "no sound record named " << name;
        EXPECT_TRUE(it->clip) << name << " has no clip";
    }

    // Camera: orthographic, half-height 5, z -10, following the ball.
    eng::Camera* cam = eng::Camera::main(world());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->sceneObject().tag, "MainCamera");
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5.0f);
    EXPECT_FLOAT_EQ(cam->transform().position().z, -10.0f);
    auto* follow = cam->sceneObject().getComponent<CameraFollow>();
    ASSERT_NE(follow, nullptr);

    // The ball: a dynamic circle with the Player component, inside the parent the run hides.
    eng::Rigidbody* body = gc.player.get();
    ASSERT_NE(body, nullptr);
    eng::SceneObject& ball = body->sceneObject();
    EXPECT_EQ(follow->target.get(), &ball);
    // Dynamic, unless the tutorial prompt holds the run (level 1 before the first touch).
    EXPECT_EQ(body->bodyType, gc.gamePause ? eng::BodyType::Static : eng::BodyType::Dynamic);
    EXPECT_NE(ball.getComponent<Player>(), nullptr);
    auto* circle = ball.getComponent<eng::CircleCollider>();
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->isTrigger);
    EXPECT_EQ(ball.parent(), gc.playerParent.get());
    ASSERT_TRUE(gc.RevivedAnimator);
    EXPECT_FALSE(gc.RevivedAnimator->enabled()) << "the revive blink must wait for a revive";
    EXPECT_EQ(&gc.RevivedAnimator->sceneObject(), &ball);
    for (const eng::ObjectHandle* light : {&gc.playerLight, &gc.magnetLight, &gc.lightningLight, &gc.shieldLight}) {
        ASSERT_TRUE(light->get());
        EXPECT_TRUE(light->get()->parent() == &ball) << light->get()->path() << " does not follow the ball";
    }
    EXPECT_TRUE(gc.playerLight->activeSelf());
    EXPECT_FALSE(gc.magnetLight->activeSelf());

    // Every screen, bar and label the run uses, hidden until its moment.
    for (const eng::ObjectHandle* hidden : {&gc.defeatScreen, &gc.winScreen, &gc.loadingScreen}) {
        ASSERT_TRUE(hidden->get());
        EXPECT_FALSE(hidden->get()->activeSelf()) << hidden->get()->path();
    }
    for (eng::Slider* bar : {gc.magnetDurationSlider.get(), gc.lightningDurationSlider.get(),
                             gc.shieldDurationSlider.get()}) {
        ASSERT_NE(bar, nullptr);
        EXPECT_GT(bar->maxValue, bar->minValue);
    }
    ASSERT_TRUE(gc.scoreText);
    EXPECT_NO_THROW((void)std::stoi(gc.scoreText->text)) << "the score label must read as a number";
    ASSERT_TRUE(gc.levelText);
    EXPECT_EQ(gc.levelText->text, "Level " + std::to_string(GetParam()));
    EXPECT_TRUE(gc.sceneFader && gc.progressBar && gc.percentLoaded && gc.watchVideoButton);
    for (const eng::TemplateRef* fx : {&gc.groundParticle, &gc.coinParticle, &gc.magnetParticle,
                                       &gc.lightningParticle, &gc.shieldParticle, &gc.iceSpikeBreakingParticle,
                                       &gc.deadParticle}) {
        EXPECT_TRUE(*fx);
    }
    EXPECT_TRUE(gc.IceSpike);
    EXPECT_LT(gc.lightningSpeed, 0.0f) << "the dash pushes the ball down the shaft";
}

// One platform of the shaft as placed in the scene: its gap (the trigger at its root) and the
// reach of its two slabs, in world x.
struct PlacedPlatform {
    std::string path;
    float y = 0, gapLeft = 0, gapRight = 0, left = 0, right = 0, trigger = 0;
};

std::vector<PlacedPlatform> shaftPlatforms(eng::World& w) {
    std::vector<PlacedPlatform> out;
    for (Ground* g : w.findAll<Ground>()) {
        eng::SceneObject& o = g->sceneObject();
        const eng::Vec3 p = o.transform().position();
        if (std::fabs(p.x) > 4.0f) continue;  // the pool's parked spare, far to the side
        PlacedPlatform pp;
        pp.path = o.path();
        pp.y = p.y;
        pp.trigger = o.getComponent<eng::BoxCollider>()->size.x;
        pp.gapLeft = -1e9f, pp.gapRight = 1e9f, pp.left = 0.0f, pp.right = 0.0f;
        for (size_t i = 0; i < o.childCount(); ++i) {
            eng::SceneObject* slab = o.child(i);
            auto* box = slab->getComponent<eng::BoxCollider>();
            if (!box || box->isTrigger) continue;
            const float x = p.x + slab->transform().localPosition().x;
            const float lo = x - 0.5f * box->size.x, hi = x + 0.5f * box->size.x;
            if (x < p.x) {
                pp.left = std::min(pp.left, lo);
                pp.gapLeft = std::max(pp.gapLeft, hi);
            } else {
                pp.right = std::max(pp.right, hi);
                pp.gapRight = std::min(pp.gapRight, lo);
            }
        }
        out.push_back(pp);
    }
    std::sort(out.begin(), out.end(), [](const PlacedPlatform& a, const PlacedPlatform& b) { return a.y > b.y; });
    return out;
}

// The shaft's width in world units at a screen size: the level draws in a 9:16 play column
// centred in wider windows, and in the whole window when it is narrower (10 units of height).
float shaftHalfWidth(int w, int h) { return 0.5f * std::min(5.625f, 10.0f * static_cast<float>(w) / static_cast<float>(h)); }

// The ball cannot leave the shaft, at any screen shape: every platform closes it from wall to
// wall but for its gap, and a ball that goes through the gap touches the scoring trigger; the
// finish trigger and the finish platform close it too, the finish trigger between the last
// platform and the finish, so the ball enters it before every win; the ceiling spans it.
TEST_P(LevelScene, TheShaftIsClosedAtEveryScreenShape) {
    frames(1);
    GameControl& gc = control();
    const std::vector<PlacedPlatform> plats = shaftPlatforms(world());
    ASSERT_GE(plats.size(), 40u);
    eng::SceneObject* finish = gc.finishGround.get();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->tag, "Finish_Ground");
    const float finishY = finish->transform().position().y;
    const float finishHalf = 0.5f * finish->getComponent<eng::BoxCollider>()->size.x;
    eng::SceneObject* line = gc.finishCollider.get();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->getComponent<Finish>(), nullptr);
    auto* lineBox = line->getComponent<eng::BoxCollider>();
    ASSERT_TRUE(lineBox && lineBox->isTrigger);
    const float lineY = finishY + kFinishRaise;  // where the run controller puts it
    EXPECT_NEAR(line->transform().position().y, lineY, 1e-3f);
    eng::SceneObject* ceiling = world().find("Ceiling");
    ASSERT_NE(ceiling, nullptr);
    ASSERT_NE(ceiling->getComponent<PlayerDamager>(), nullptr);
    EXPECT_EQ(ceiling->getComponent<eng::Rigidbody>(), nullptr) << "the ceiling stands still";
    const float ceilingHalf = 0.5f * ceiling->getComponent<eng::BoxCollider>()->size.x;

    // Walls with their inner faces on the shaft's edges (the default screen is 540x960).
    auto innerFace = [](eng::SceneObject* wall, float side) {
        auto* box = wall->getComponent<eng::BoxCollider>();
        return wall->transform().position().x - side * 0.5f * box->size.x;
    };
    ASSERT_TRUE(gc.wallLeft && gc.wallRight);
    EXPECT_NEAR(innerFace(gc.wallLeft.get(), -1.0f), -shaftHalfWidth(540, 960), 1e-3f);
    EXPECT_NEAR(innerFace(gc.wallRight.get(), 1.0f), shaftHalfWidth(540, 960), 1e-3f);

    struct Shape { int w, h; };
    for (Shape s : {Shape{540, 960}, Shape{1080, 2400}, Shape{768, 1024}, Shape{1080, 1080}, Shape{1920, 1080},
                    Shape{1080, 2520}}) {
        const float half = shaftHalfWidth(s.w, s.h);
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + ", shaft +-" + std::to_string(half));
        for (const PlacedPlatform& p : plats) {
            EXPECT_LE(p.left, -half) << p.path << " leaves room by the left wall";
            EXPECT_GE(p.right, half) << p.path << " leaves room by the right wall";
            const float open = std::min(p.gapRight, half) - std::max(p.gapLeft, -half);
            EXPECT_GT(open, 2.0f * 0.25f + 0.4f) << p.path << ": the ball must fit through its gap";
            EXPECT_GT(p.trigger, p.gapRight - p.gapLeft - 0.25f) << p.path << ": a ball in the gap touches the trigger";
        }
        EXPECT_GE(finishHalf, half);
        EXPECT_GE(0.5f * lineBox->size.x - std::fabs(line->transform().position().x), half);
        EXPECT_GE(ceilingHalf, half);
    }
    // Top to bottom: the first platform, the stack, the finish trigger just under the last of
    // it, the run-out below the trigger, the finish; the ball fits between any two.
    for (size_t i = 1; i < plats.size(); ++i) {
        EXPECT_GT(plats[i - 1].y - plats[i].y, 0.4f + 2.0f * 0.25f + 0.2f) << plats[i].path;
    }
    int belowLine = 0;
    for (const PlacedPlatform& p : plats) belowLine += p.y < lineY ? 1 : 0;
    EXPECT_EQ(belowLine, 2) << "the two run-out platforms lie between the finish trigger and the finish";
    EXPECT_GT(plats.back().y, finishY + 1.0f);
    EXPECT_GT(ceiling->transform().position().y, plats.front().y + 3.0f);
    if (GetParam() >= 3) EXPECT_LE(ceiling->transform().position().y, 5.0f) << "seen at the top of the first screen";
}

// A platform rises as fast as the spike ledges around it, so a still ledge that reached under
// the gap above it would stand in the way of every ball dropping through: each ledge ends short
// of that gap's column.
TEST_P(LevelScene, NoStillSpikeLedgeStandsUnderAGap) {
    frames(1);
    const std::vector<PlacedPlatform> plats = shaftPlatforms(world());
    int still = 0;
    for (PlayerDamager* d : world().findAll<PlayerDamager>()) {
        eng::SceneObject& o = d->sceneObject();
        if (o.getComponent<MovingTrap>() || o.getComponent<DiagonalMovingTrap>() || !o.getComponent<eng::Rigidbody>()) continue;
        auto* box = o.getComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr) << o.path();
        ++still;
        const eng::Vec3 p = o.transform().position();
        const PlacedPlatform* above = nullptr;
        for (const PlacedPlatform& pl : plats) {
            if (pl.y > p.y) above = &pl;
        }
        ASSERT_NE(above, nullptr) << o.path();
        const float lo = p.x - 0.5f * box->size.x, hi = p.x + 0.5f * box->size.x;
        EXPECT_TRUE(hi < above->gapLeft - 0.25f || lo > above->gapRight + 0.25f)
            << o.path() << " spans " << lo << ".." << hi << " under the gap of " << above->path;
        EXPECT_LT(above->y - p.y, 1.5f) << o.path() << " hangs just under the platform above";
    }
    EXPECT_GT(still, 0);
}

TEST_P(LevelScene, EverythingPlacedStartsBelowTheFirstScreenAndAboveTheFinish) {
    frames(1);
    GameControl& gc = control();
    const float finishY = gc.finishGround->transform().position().y;
    std::vector<eng::SceneObject*> placed;
    auto collect = [&](auto list) {
        for (auto* c : list) placed.push_back(&c->sceneObject());
    };
    collect(world().findAll<AddPoint>());
    collect(world().findAll<Magnet>());
    collect(world().findAll<Lightning>());
    collect(world().findAll<Shield>());
    collect(world().findAll<PlayerDamager>());
    ASSERT_FALSE(placed.empty());
    for (eng::SceneObject* o : placed) {
        if (o->name == "Ceiling") continue;  // still, above the shaft (TheShaftIsClosed...)
        const float y = o->transform().position().y;
        EXPECT_LT(y, -5.5f) << o->path() << " would show on the first screen";
        EXPECT_GT(y, finishY + 1.5f) << o->path() << " sits on or below the finish";
        EXPECT_NE(o->getComponent<eng::Rigidbody>(), nullptr) << o->path() << " would not scroll";
    }
    for (AddPoint* coin : world().findAll<AddPoint>()) {
        auto* rb = coin->sceneObject().getComponent<eng::Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->bodyType, eng::BodyType::Dynamic) << "the magnet only moves dynamic coins";
        const int layer = coin->sceneObject().layer;
        Player* player = gc.player->sceneObject().getComponent<Player>();
        EXPECT_NE(player->layerMagnet & (1 << layer), 0) << coin->sceneObject().path() << " is off the magnet's layer";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScene, ::testing::Range(1, kLevels + 1));

// What a level holds, read from its scene after the first frame.
struct LevelFacts {
    float scroll = 0, gap = 0, depth = 0, sawSpeed = 0;
    int platforms = 0;
    bool ice = false;
    float iceMin = 0, iceMax = 0;
    int hazards = 0, saws = 0, balls = 0, powerUps = 0;
    eng::Color title;
    std::string backdrop, platformArt;
};

LevelFacts factsOf(int level) {
    LevelFacts f;
    testsupport::ScratchDir dir("ds-level-facts");
    app::Options o;
    o.headless = true;
    o.scene = level;
    o.frames = 1L << 30;
    o.dataDir = dir.str();
    app::App a(o);
    std::string error;
    EXPECT_TRUE(a.start(error)) << error;
    a.step();
    eng::World& w = a.engine().world();
    GameControl* gc = GameControl::instance.get();
    auto* pool = w.findFirst<GroundPool>();
    if (!gc || !pool) return f;
    f.scroll = gc->scrollSpeed;
    f.platforms = static_cast<int>(shaftPlatforms(w).size());
    f.ice = gc->iceFalling;
    f.iceMin = gc->minSpawnTime;
    f.iceMax = gc->maxSpawnTime;
    f.depth = -gc->finishGround->transform().position().y;
    std::string error2;
    auto platform = pool->groundPrefab->build(error2);
    if (platform) {
        f.gap = platform->getComponent<eng::BoxCollider>()->size.x;
        eng::SceneObject* art = platform->child(0) ? platform->child(0)->find("Art") : nullptr;
        auto* sr = art ? art->getComponent<eng::SpriteRenderer>() : nullptr;
        if (sr) f.platformArt = fs::path(sr->sprite.path).filename().string();
    }
    f.hazards = static_cast<int>(w.findAll<PlayerDamager>().size());
    for (MovingTrap* t : w.findAll<MovingTrap>()) f.sawSpeed = std::max(f.sawSpeed, t->speedX);
    f.saws = static_cast<int>(w.findAll<MovingTrap>().size());
    f.balls = static_cast<int>(w.findAll<DiagonalMovingTrap>().size());
    f.powerUps = static_cast<int>(w.findAll<Magnet>().size() + w.findAll<Lightning>().size() +
                                  w.findAll<Shield>().size());
    if (gc->levelText) f.title = gc->levelText->color;
    if (eng::SceneObject* bd = w.find("Main Camera/Backdrop")) {
        if (auto* sr = bd->getComponent<eng::SpriteRenderer>()) {
            f.backdrop = fs::path(sr->sprite.path).filename().string();
        }
    }
    return f;
}

const std::vector<LevelFacts>& allFacts() {
    static const std::vector<LevelFacts> facts = [] {
        std::vector<LevelFacts> f;
        for (int n = 1; n <= kLevels; ++n) f.push_back(factsOf(n));
        return f;
    }();
    return facts;
}

const char* bandOf(int level) { return level <= 15 ? "dusk" : level <= 30 ? "garden" : "night"; }

// The run controller picks the music and the title colour by level index (1-15, 16-30, 31 on);
// each band's scene data carries the same look: backdrop, platforms and a title drawn black only
// on the garden's bright sky.
TEST(ShippedLevels, EachBandHasItsOwnLookAndTitleColour) {
    const auto& f = allFacts();
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const LevelFacts& l = f[static_cast<size_t>(n - 1)];
        const std::string band = bandOf(n);
        EXPECT_EQ(l.backdrop, "bg_" + band + ".svg");
        EXPECT_EQ(l.platformArt, "platform_" + band + ".svg");
        const float ink = band == "garden" ? 0.0f : 1.0f;
        EXPECT_FLOAT_EQ(l.title.r, ink);
        EXPECT_FLOAT_EQ(l.title.g, ink);
        EXPECT_FLOAT_EQ(l.title.b, ink);
    }
}

TEST(ShippedLevels, DifficultyRisesOverTheFortyFiveLevels) {
    const auto& f = allFacts();
    ASSERT_EQ(f.size(), static_cast<size_t>(kLevels));
    for (size_t i = 1; i < f.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_GE(f[i].scroll, f[i - 1].scroll) << "the world never slows down";
        EXPECT_LE(f[i].scroll - f[i - 1].scroll, 0.2f) << "a gentle step";
        EXPECT_GE(f[i].platforms, f[i - 1].platforms) << "each level at least as deep";
        EXPECT_LE(f[i].gap, f[i - 1].gap + 1e-4f);
        const int n = static_cast<int>(i) + 1;
        if (f[i].ice && f[i - 1].ice && std::string(bandOf(n)) == bandOf(n - 1)) {
            EXPECT_LE(f[i].iceMax, f[i - 1].iceMax) << "ice comes at least as often as before";
        }
    }
    // Within each band the table levels end harder than they start; across the bands the world
    // keeps speeding up.
    for (int first : {6, 16, 31}) {
        const LevelFacts& a = f[static_cast<size_t>(first - 1)];
        const LevelFacts& b = f[static_cast<size_t>(first + (first == 6 ? 9 : 14) - 1)];
        SCOPED_TRACE("band from level " + std::to_string(first));
        EXPECT_GT(b.hazards, a.hazards);
        EXPECT_GT(b.sawSpeed, a.sawSpeed);
        EXPECT_LT(b.iceMin, a.iceMin);
    }
    EXPECT_GT(f.back().scroll, f[14].scroll);
    EXPECT_GT(f[14].scroll, f[0].scroll);
    // Each level lasts about 45-120 s for a player who keeps dropping, a platform every second
    // or so (docs/bot_results.md has the bot's times).
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_GE(f[i].platforms, 45) << "level " << i + 1;
        EXPECT_LE(f[i].platforms, 110) << "level " << i + 1;
        EXPECT_GE(f[i].powerUps, 1) << "level " << i + 1;
    }
}

// New things come one at a time in the first levels: spikes, then saws, ice, spike balls.
TEST(ShippedLevels, FirstLevelsIntroduceOneHazardAtATime) {
    const auto& f = allFacts();
    EXPECT_EQ(f[0].saws + f[0].balls, 0) << "level 1: spikes only";
    EXPECT_FALSE(f[0].ice);
    EXPECT_GT(f[1].saws, 0);
    EXPECT_EQ(f[1].balls, 0) << "level 2 adds saws";
    EXPECT_FALSE(f[1].ice);
    EXPECT_TRUE(f[2].ice) << "level 3 adds ice";
    EXPECT_EQ(f[2].balls, 0);
    EXPECT_GT(f[3].balls, 0) << "level 4 adds spike balls";
    for (size_t i = 2; i < f.size(); ++i) EXPECT_TRUE(f[i].ice) << "ice from level 3 on: " << i + 1;
}

// Level 1 teaches the controls: the ball starts inside the tutorial trigger, the prompt shows
// and the run waits; the first touch hides it and the ball moves again.
class HandInput : public eng::InputBackend {
public:
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

class FirstLevel : public LevelScene {};

TEST_P(FirstLevel, ShowsTheTutorialPromptAndWaitsForTheFirstTouch) {
    frames(10);
    auto* tutorial = world().findFirst<TutorialActivator>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->tutorialText);
    EXPECT_TRUE(tutorial->tutorialText->sceneObject().activeInHierarchy());
    EXPECT_TRUE(control().gamePause);
    const eng::Vec3 before = control().player->transform().position();
    frames(60);
    EXPECT_EQ(control().player->transform().position().y, before.y) << "the paused ball stays put";

    HandInput hand;
    app_->engine().input().setBackend(&hand);
    hand.next.touches = 1;
    hand.next.pointer = {400.0f, 300.0f};
    frames(1);
    hand.next.touches = 0;
    frames(30);
    EXPECT_FALSE(tutorial->tutorialText->sceneObject().activeInHierarchy());
    EXPECT_FALSE(control().gamePause);
    EXPECT_NE(control().player->transform().position().y, before.y) << "the ball moves again";
    app_->engine().input().setBackend(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, FirstLevel, ::testing::Values(1));

}  // namespace
