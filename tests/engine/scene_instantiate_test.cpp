// Copies of templates made at run time: placed where asked, created at once, started before
// their first frame, their references pointing into themselves.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/TemplateLibrary.h"
#include "scene_test_types.h"

namespace {

using namespace scenetest;

const std::string kRoot = std::string(DS_TEST_DATA) + "/scenes";

// The level is loaded and has run a frame before a test begins, so copies are made in a world
// already under way and cannot get their start from the scene load. "Ground" has no components,
// which leaves events() empty at that point.
class InstantiateTest : public ::testing::Test {
protected:
    void SetUp() override {
        events().clear();
        eng::TemplateLibrary::global().clear();
        coin = eng::TemplateRef::load("templates/coin.json", kRoot);
        ASSERT_TRUE(coin);
        world.loadScene(1, "Level 1", [](eng::World& w) { w.createObject("Ground"); });
        world.frame(1.0f / 60.0f);
    }
    eng::World world;
    eng::TemplateRef coin;
};

TEST_F(InstantiateTest, CopyIsCreatedAtOnceAndStartsBeforeItsFirstFrame) {
    eng::SceneObject* a = eng::instantiate(world, coin, eng::Vec3{2, -3, 1});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->world(), &world);
    EXPECT_EQ(a->transform().position(), (eng::Vec3{2, -3, 1}));
    EXPECT_EQ(a->name, "Coin");
    // Creation happens inside the instantiate call, while the start waits for the next frame and
    // comes just before the copy's own first frame.
    EXPECT_EQ(events(), (std::vector<std::string>{"Coin:create"}));
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(events(), (std::vector<std::string>{"Coin:create", "Coin:start", "Coin:frame"}));
}

TEST_F(InstantiateTest, EachCopysReferencesPointIntoThatCopy) {
    eng::SceneObject* a = eng::instantiate(world, coin, eng::Vec3{0, 0});
    eng::SceneObject* b = eng::instantiate(world, coin, eng::Vec3{1, 0});
    ASSERT_TRUE(a && b);
    for (eng::SceneObject* o : {a, b}) {
        auto* probe = o->getComponent<SceneProbe>();
        EXPECT_EQ(probe->other.get(), o->find("Shine"));
        EXPECT_EQ(probe->target.get(), o->getComponent<SceneTarget>());
    }
    // Destroying one copy leaves the other's references intact.
    world.destroy(*a);
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(b->getComponent<SceneProbe>()->other);
    // The second copy stands at x = 1 and its "Shine" at 1.5, so the child still follows its own
    // parent after the first copy is gone.
    EXPECT_EQ(b->find("Shine")->transform().position(), (eng::Vec3{1.5f, 0, 0}));
}

TEST_F(InstantiateTest, UnderAParentTheWorldPositionIsTheOneAsked) {
    eng::SceneObject& panel = world.createObject("Panel");
    panel.transform().setLocalPosition({10, 20, 0});
    panel.transform().setLocalScale(2.0f);
    eng::SceneObject* c = eng::instantiate(world, coin, eng::Vec3{12, 18, 0}, &panel);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), &panel);
    EXPECT_EQ(panel.childCount(), 1u);
    // The asked position is turned into the panel's space by taking off its position and dividing
    // by its scale: (12 - 10) / 2 = 1 and (18 - 20) / 2 = -1.
    EXPECT_EQ(c->transform().localPosition(), (eng::Vec3{1, -1, 0}));
    EXPECT_EQ(c->transform().position(), (eng::Vec3{12, 18, 0}));
    EXPECT_EQ(world.find("Panel/Coin"), c);
    EXPECT_EQ(events(), (std::vector<std::string>{"Coin:create"}));
}

TEST_F(InstantiateTest, WithoutAPositionTheTemplatesOwnIsKept) {
    eng::SceneObject& panel = world.createObject("Panel");
    panel.transform().setLocalPosition({10, 0, 0});
    eng::SceneObject* c = eng::instantiate(world, coin, &panel);
    ASSERT_NE(c, nullptr);
    // The template's (0, 5, 0) is kept as a local position, so the panel's x of 10 is added and
    // the world position becomes (10, 5, 0). The overload that takes a position treats it as a
    // world position instead.
    EXPECT_EQ(c->transform().localPosition(), (eng::Vec3{0, 5, 0}));
    EXPECT_EQ(c->transform().position(), (eng::Vec3{10, 5, 0}));
}

TEST_F(InstantiateTest, CopyUnderAnInactiveParentIsCreatedWhenTheParentTurnsOn) {
    eng::SceneObject& hidden = world.createObject("Hidden");
    hidden.setActive(false);
    eng::SceneObject* c = eng::instantiate(world, coin, eng::Vec3{}, &hidden);
    ASSERT_NE(c, nullptr);
    // The copy already exists under its parent, but its creation callback is held back until the
    // parent is switched on, and then comes at once without a frame.
    EXPECT_TRUE(events().empty());
    hidden.setActive(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"Coin:create"}));
}

TEST_F(InstantiateTest, EmptyOrMissingTemplateIsAnErrorAndNothingIsAdded) {
    eng::LogCapture log;
    // Counted before the attempts, as the world already holds "Ground".
    const size_t roots = world.rootCount();
    EXPECT_EQ(eng::instantiate(world, eng::TemplateRef{}, eng::Vec3{}), nullptr);
    eng::TemplateRef missing = eng::TemplateRef::load("templates/not_there.json", kRoot);
    EXPECT_FALSE(missing);
    EXPECT_EQ(eng::instantiate(world, missing, eng::Vec3{}), nullptr);
    EXPECT_EQ(world.rootCount(), roots);
    // One error each for instantiating the empty reference, for the load that failed, and for
    // instantiating the reference that load returned.
    EXPECT_EQ(log.count(eng::LogLevel::Error), 3);
    EXPECT_TRUE(log.contains("templates/not_there.json: $: cannot open the file", eng::LogLevel::Error));
}

}  // namespace
