// Particle effects and animators in a headless world, and their scene-data fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/Json.h"
#include "engine/core/World.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"

namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;

// Steps a World by hand, one sixtieth of a second at a time, and checks what particle effects and
// animators have done after a known number of frames. Components are set up before the first
// frame, since that is when a burst set to play at the start is emitted. The fixtures keep handles
// or pointers to objects that the world owns, so a handle is what tells whether an effect has
// removed its object. The last test runs no frames: it reads JSON into components through the type
// registry and compares fields or error texts.
constexpr float kDt = 1.0f / 60.0f;

class EffectsTest : public ::testing::Test {
protected:
    // Each call overwrites handle, so a test with two bursts must copy it in between. The returned
    // reference is good only while the object exists, which the handle tells.
    eng::ParticleEffect& addBurst(float lifeMin, float lifeMax) {
        auto& o = world.createObject("burst");
        auto& fx = o.addComponent<eng::ParticleEffect>();
        fx.count = 20;
        fx.lifetimeMin = lifeMin;
        fx.lifetimeMax = lifeMax;
        handle = o.handle();
        return fx;
    }
    eng::World world;
    eng::ObjectHandle handle;
};

TEST_F(EffectsTest, BurstRemovesItsObjectOnceTheLastParticleDied) {
    auto& fx = addBurst(0.5f, 1.0f);
    world.frame(kDt);  // scene start: the burst is emitted
    EXPECT_EQ(fx.aliveCount(), 20u);
    int frames = 1;
    // The limit of 200 frames ends the loop if the object is never removed. fx is read only inside
    // it, while the handle still holds.
    while (handle && frames < 200) {
        if (frames == 24) EXPECT_GT(fx.aliveCount(), 0u) << "nothing lives shorter than 0.5 s";
        world.frame(kDt);
        ++frames;
    }
    EXPECT_FALSE(handle) << "the effect's object should be gone";
    // The shortest life, 0.5 s, is 30 frames and the longest, 1 s, is 60. The upper bound leaves
    // three frames for the start and the removal.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 63);
}

TEST_F(EffectsTest, EffectsThatStayOrNeverPlayKeepTheirObject) {
    auto& stays = addBurst(0.1f, 0.2f);
    stays.destroyWhenDone = false;
    const eng::ObjectHandle staysHandle = handle;
    auto& idle = addBurst(0.1f, 0.2f);
    // This has to be set before the first frame, which would otherwise start the burst.
    idle.playOnStart = false;
    const eng::ObjectHandle idleHandle = handle;
    for (int i = 0; i < 60; ++i) world.frame(kDt);
    EXPECT_TRUE(staysHandle);
    EXPECT_EQ(stays.aliveCount(), 0u);
    EXPECT_TRUE(idleHandle);
    // Playing later starts a burst that then cleans up after itself.
    idle.play();
    // play() emits at once, with no frame in between. A life of at most 0.2 s is 12 frames, so the
    // 30 below are ample.
    EXPECT_EQ(idle.aliveCount(), 20u);
    for (int i = 0; i < 30 && idleHandle; ++i) world.frame(kDt);
    EXPECT_FALSE(idleHandle);
}

TEST_F(EffectsTest, ParticlesDrawOnlyFromTheCosmeticGenerator) {
    world.gameplayRandom().setSeed(77);
    // A second generator with the same seed shows what the gameplay one should give next. If the
    // burst had taken even one number from it, the two sequences would be out of step. Cosmetic
    // draws must stay apart so that effects do not change gameplay.
    eng::Random reference(77);
    addBurst(0.2f, 0.4f);
    for (int i = 0; i < 5; ++i) world.frame(kDt);
    EXPECT_EQ(world.gameplayRandom().nextU64(), reference.nextU64());
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& o = world.createObject("ball");
        sprite = &o.addComponent<eng::SpriteRenderer>();
        anim = &o.addComponent<eng::Animator>();
        anim->tracks.push_back({eng::AnimProperty::Alpha, eng::EasingCurve::linear(0, 1, 1, 0)});
    }
    // Adding a half rounds to the nearest frame, so a product just below a whole number does not
    // lose one: 0.25 s gives 15 frames.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) world.frame(kDt);
    }
    eng::World world;
    eng::SpriteRenderer* sprite = nullptr;
    eng::Animator* anim = nullptr;
};

TEST_F(AnimatorTest, DrivesAlphaOverTimeAndLoops) {
    run(0.25f);
    // Alpha falls from 1 to 0 in one second, so 0.25 s leaves 0.75. The tolerance of 0.02 allows
    // for one frame, which moves alpha by about 0.017.
    EXPECT_NEAR(sprite->color.a, 0.75f, 0.02f);
    EXPECT_NEAR(sprite->color.r, 1.0f, 1e-6f);  // only alpha is animated
    run(1.0f);  // 1.25 s: looped back to a quarter
    EXPECT_NEAR(sprite->color.a, 0.75f, 0.02f);
    // From a quarter of the way, another second passes the end of the curve. Without looping, the
    // animator holds the last key's value, 0, and reports that it has finished.
    anim->loop = false;
    run(1.0f);
    EXPECT_NEAR(sprite->color.a, 0.0f, 1e-5f);
    EXPECT_TRUE(anim->finished());
}

TEST_F(AnimatorTest, DisablingStopsWhereItIsAndEnablingStartsOver) {
    run(0.5f);
    anim->setEnabled(false);
    const float frozen = sprite->color.a;
    EXPECT_NEAR(frozen, 0.5f, 0.02f);
    run(0.3f);
    EXPECT_FLOAT_EQ(sprite->color.a, frozen);
    // The owner may set the value while the animator is off; it stays.
    sprite->color.a = 1.0f;
    run(0.1f);
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
    // Carrying on from where it stopped would give about 0.5; a value close to 1 shows that the
    // time went back to zero.
    anim->setEnabled(true);
    run(1.0f / 60.0f);
    EXPECT_NEAR(sprite->color.a, 1.0f, 0.03f);  // back at the start of the curve
    run(0.25f);
    EXPECT_NEAR(sprite->color.a, 0.75f, 0.03f);
}

// The scale curve multiplies the scale the object had: at half speed one second reaches 0.5 on the
// curve, a factor of 1.5, so (2, 1) becomes (3, 1.5). The position curve adds to the place
// instead: 4 + 0.5 = 4.5.
TEST_F(AnimatorTest, ScaleAndOffsetsAreRelativeAndLeaveOtherMovesAlone) {
    auto& o = world.createObject("pulse");
    o.transform().setLocalScale(Vec2{2.0f, 1.0f});
    o.transform().setPosition(Vec3{3, 4, 0});
    auto& a = o.addComponent<eng::Animator>();
    a.tracks.push_back({eng::AnimProperty::Scale, eng::EasingCurve::linear(0, 1, 1, 2)});
    a.tracks.push_back({eng::AnimProperty::PositionY, eng::EasingCurve::linear(0, 0, 1, 1)});
    a.speed = 0.5f;
    run(1.0f);  // half-way at half speed
    EXPECT_NEAR(o.transform().localScale().x, 3.0f, 0.05f);
    EXPECT_NEAR(o.transform().localScale().y, 1.5f, 0.05f);
    EXPECT_NEAR(o.transform().position().y, 4.5f, 0.02f);
    // Something else moves the object; the animation's offset rides on top of the move.
    o.transform().setPosition(Vec3{0, 10, 0});
    // Another half second takes the curve from 0.5 to 0.75, and only that change is added to the
    // new place: 10 + 0.25 = 10.25. The offset applied before the move is not added again.
    run(0.5f);
    EXPECT_NEAR(o.transform().position().y, 10.25f, 0.02f);
    EXPECT_NEAR(o.transform().position().x, 0.0f, 1e-5f);
}

// An unregistered type name is reported through error as well, so callers handle one kind of
// failure. Asset paths in the JSON are looked up under DS_TEST_DATA. The message is copied out
// because ctx ends with this call.
bool readComponent(const char* type, eng::Component& c, const char* text, std::string& error) {
    const eng::TypeInfo* info = eng::TypeRegistry::global().component(type);
    if (!info) {
        error = std::string("no type ") + type;
        return false;
    }
    eng::LoadContext ctx("scene.json", DS_TEST_DATA);
    const bool ok = eng::readFields(*info, &c, nlohmann::json::parse(text), ctx);
    error = ctx.error();
    return ok;
}

TEST(RenderFields, SceneDataSetsTheRenderComponents) {
    eng::World world;
    auto& o = world.createObject("o");
    auto& sr = o.addComponent<eng::SpriteRenderer>();
    std::string error;
    ASSERT_TRUE(readComponent("SpriteRenderer", sr, R"({"type": "SpriteRenderer",
        "sprite": {"path": "render/capped_slab.svg", "border": [20, 0, 20, 0]},
        "color": "#FF000080", "sortingLayer": "Foreground", "orderInLayer": 3, "flipX": true,
        "drawMode": "Sliced", "size": [5, 0.2], "pixelsPerUnit": 50, "pivot": [0.5, 0]})", error))
        << error;
    EXPECT_EQ(sr.sprite.naturalSize, Vec2(100, 20));
    EXPECT_EQ(sr.sprite.border.left, 20.0f);
    EXPECT_EQ(sr.sortingLayer, eng::SortingLayer::Foreground);
    EXPECT_EQ(sr.orderInLayer, 3);
    EXPECT_TRUE(sr.flipX);
    EXPECT_EQ(sr.drawMode, eng::SpriteDrawMode::Sliced);
    // The last two hex digits of the colour are its alpha: 0x80 is 128 of 255, about 0.502.
    EXPECT_NEAR(sr.color.a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(sr.localSize(), Vec2(5, 0.2f));
    // Reads into the same component again, this time with the sprite as a bare path and the layer
    // as a number. Fields the text does not name keep their values, so pixelsPerUnit is still 50,
    // while the new sprite drops the old border.
    ASSERT_TRUE(readComponent("SpriteRenderer", sr, R"({"sprite": "render/red_square.svg", "sortingLayer": -7,
        "drawMode": "Simple"})", error)) << error;
    EXPECT_EQ(static_cast<int>(sr.sortingLayer), -7);
    EXPECT_TRUE(sr.sprite.border.empty());
    EXPECT_EQ(sr.localSize(), Vec2(2, 2));  // 100 design pixels at 50 per unit

    auto& anim = o.addComponent<eng::Animator>();
    ASSERT_TRUE(readComponent("Animator", anim, R"({"type": "Animator", "loop": true,
        "tracks": [{"property": "alpha", "keys": [[0, 1], [0.25, 0.2], [0.5, 1]]}]})", error)) << error;
    // An ASSERT, because the next line indexes the first track.
    ASSERT_EQ(anim.tracks.size(), 1u);
    EXPECT_EQ(anim.tracks[0].property, eng::AnimProperty::Alpha);
    EXPECT_FLOAT_EQ(anim.duration(), 0.5f);

    auto& fx = o.addComponent<eng::ParticleEffect>();
    ASSERT_TRUE(readComponent("ParticleEffect", fx, R"({"count": 8, "lifetimeMin": 0.2, "lifetimeMax": 0.4,
        "startColor": "#FFD23F", "endColor": "#FFD23F00", "sprite": null, "gravity": -3,
        "sortingLayer": "Foreground"})", error)) << error;
    EXPECT_EQ(fx.count, 8);
    EXPECT_TRUE(fx.sprite.empty());
    EXPECT_EQ(fx.endColor.a, 0.0f);

    // A refused read must name what was wrong, so message is a piece of text that the error has to
    // contain, such as the bad value or the missing file.
    struct Bad {
        const char* type;
        eng::Component* target;
        const char* json;
        const char* message;
    };
    const Bad bad[] = {
        {"SpriteRenderer", &sr, R"({"sprite": "render/missing.svg"})", "missing.svg"},
        {"SpriteRenderer", &sr, R"({"sprite": "render/broken.svg"})", "broken.svg"},
        {"SpriteRenderer", &sr, R"({"sprite": {"path": "render/red_square.svg", "border": [1, 2]}})", "4"},
        {"SpriteRenderer", &sr, R"({"sprite": {"file": "x.svg"}})", "unknown key"},
        {"SpriteRenderer", &sr, R"({"sortingLayer": "Sky"})", "Sky"},
        {"SpriteRenderer", &sr, R"({"drawMode": "Tiled"})", "Tiled"},
        {"Animator", &anim, R"({"tracks": [{"property": "glow", "keys": [[0, 1]]}]})", "glow"},
        {"Animator", &anim, R"({"tracks": [{"property": "alpha", "keys": 3}]})", "curve keys"},
        {"ParticleEffect", &fx, R"({"count": 1.5})", "whole number"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.json);
        EXPECT_FALSE(readComponent(b.type, *b.target, b.json, error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
}

}  // namespace
