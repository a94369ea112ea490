// Scene files set component fields by their exact names, resolve references between objects,
// and bind operations; template instances in a scene take their overrides.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/TemplateLibrary.h"
#include "scene_test_types.h"

namespace {

using namespace scenetest;

const std::string kRoot = std::string(DS_TEST_DATA) + "/scenes";

// Each test starts from a newly loaded copy of the same scene, so a test may change or destroy
// objects without affecting the others.
class SceneFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The event list and the template library both outlive a test. Clearing them before the
        // load means events() holds this load alone and the templates are read anew.
        events().clear();
        eng::TemplateLibrary::global().clear();
        eng::SceneLoader loader("scenes/fields.json", kRoot);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on a
        // loaded scene.
        ASSERT_TRUE(loader.loadAll()) << loader.error();
        EXPECT_EQ(loader.sceneName(), "Fields");
        auto roots = loader.takeRoots();
        world.loadScene(5, "Fields", [&](eng::World& w) {
            for (auto& r : roots) w.adopt(std::move(r));
        });
    }
    eng::World world;
};

TEST_F(SceneFieldsTest, ObjectHeaderAndEveryFieldKindAreSetByName) {
    eng::SceneObject* holder = world.find("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->tag, "Player");
    EXPECT_EQ(holder->layer, 8);
    EXPECT_EQ(holder->transform().localPosition(), (eng::Vec3{1.5f, -2.0f, 3.0f}));
    EXPECT_FLOAT_EQ(holder->transform().localRotation(), 30.0f);
    EXPECT_EQ(holder->transform().localScale(), (eng::Vec2{2.0f, 0.5f}));

    auto* p = holder->getComponent<SceneProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_DOUBLE_EQ(p->ratio, 0.125);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "Loading (%)");
    EXPECT_EQ(p->offset, (eng::Vec2{0.25f, -4.0f}));
    EXPECT_EQ(p->where, (eng::Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
    // A colour byte of 128 becomes 128 / 255, about 0.502, which has no exact float; hence the
    // tolerance here, while 1 and 0 are compared directly.
    EXPECT_NEAR(p->tint.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(p->tint.b, 0.0f);
    EXPECT_EQ(p->mood, Mood::Angry);
    EXPECT_EQ(p->values, (std::vector<float>{1.0f, 2.5f, -3.0f}));
    ASSERT_EQ(p->prices.size(), 2u);
    EXPECT_EQ(p->prices[0].item, "Magnet");
    EXPECT_EQ(p->prices[0].coins, 100);
    EXPECT_EQ(p->prices[0].steps, (std::vector<int>{1, 2}));
    EXPECT_EQ(p->prices[1].item, "Shield");
    EXPECT_TRUE(p->prices[1].steps.empty());
    EXPECT_EQ(p->best.item, "Dash");
    EXPECT_EQ(p->best.coins, 9);
}

TEST_F(SceneFieldsTest, ReferencesNameObjectsByPathEvenUnderInactiveParents) {
    auto* p = world.find("Holder")->getComponent<SceneProbe>();
    eng::SceneObject* button = world.find("Canvas/Panel/Button");
    ASSERT_NE(button, nullptr);
    // The button is inactive through its hierarchy, yet both the lookup by path above and the
    // references below must reach it.
    EXPECT_FALSE(button->activeInHierarchy());
    EXPECT_EQ(p->other.get(), button);
    ASSERT_TRUE(p->target);
    EXPECT_EQ(p->target.get(), button->getComponent<SceneTarget>());
    EXPECT_EQ(p->target->lastArg, 42);
    EXPECT_EQ(button->transform().localScale(), (eng::Vec2{3.0f, 3.0f}));
}

TEST_F(SceneFieldsTest, TemplateFieldHoldsTheSharedParsedTemplate) {
    auto* p = world.find("Holder")->getComponent<SceneProbe>();
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->spawn->object().at("name"), "Coin");
    std::string error;
    auto again = eng::TemplateLibrary::global().load("templates/coin.json", kRoot, error);
    // Equal pointers, not just equal contents: a second load of the same path and root must return
    // the template already held.
    EXPECT_EQ(again.get(), p->spawn.get());
}

TEST_F(SceneFieldsTest, BindingsCallTheNamedOperationOnTheTarget) {
    auto* p = world.find("Holder")->getComponent<SceneProbe>();
    ASSERT_EQ(p->onClick.size(), 2u);
    auto* button = world.find("Canvas/Panel/Button")->getComponent<SceneTarget>();
    auto* target = world.find("Target")->getComponent<SceneTarget>();
    // The second binding carries the argument 3 and calls pick on "Target"; the first one pings
    // the button.
    EXPECT_EQ(p->onClick[1].arg(), 3);
    eng::Binding::invokeAll(p->onClick);
    EXPECT_EQ(button->pings, 1);
    // The button held 42 from the scene file and still does, so ping leaves lastArg alone and the
    // 3 went to the other target.
    EXPECT_EQ(button->lastArg, 42);
    EXPECT_EQ(target->pings, 0);
    EXPECT_EQ(target->lastArg, 3);

    // A destroyed target is reported, not called.
    eng::LogCapture log;
    // No frame is run between the destruction and the call, so the binding must see at once that
    // its target is gone.
    world.destroy(*world.find("Target"));
    EXPECT_FALSE(p->onClick[1].invoke());
    EXPECT_TRUE(log.contains("is gone", eng::LogLevel::Warning));
}

TEST_F(SceneFieldsTest, BindingMadeInCodeIsCheckedLikeOneFromAFile) {
    eng::SceneObject& target = *world.find("Target");
    eng::Binding ok = eng::Binding::make(target, "SceneTarget", "pick", 9);
    ASSERT_TRUE(ok.valid());
    EXPECT_TRUE(ok.invoke());
    EXPECT_EQ(target.getComponent<SceneTarget>()->lastArg, 9);

    eng::LogCapture log;
    // The three refusals are an argument left out where pick needs one, a component and operation
    // that "Target" cannot offer, and an operation SceneTarget does not have. Each gives an
    // invalid binding and logs one error, hence the 3 below.
    EXPECT_FALSE(eng::Binding::make(target, "SceneTarget", "pick").valid());
    EXPECT_FALSE(eng::Binding::make(target, "SceneProbe", "ping").valid());
    EXPECT_FALSE(eng::Binding::make(target, "SceneTarget", "jump").valid());
    EXPECT_EQ(log.count(eng::LogLevel::Error), 3);
}

// "Coin A" and "Coin" come from the same template, the first with overrides. Checking both shows
// that the overrides reached their instance and did not leak into the shared template.
TEST_F(SceneFieldsTest, TemplateInstancesTakeTheirKeysAndOverrides) {
    eng::SceneObject* a = world.find("Coin A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().localPosition(), (eng::Vec3{4, 6, 0}));
    EXPECT_EQ(a->tag, "Coin");  // from the template
    EXPECT_EQ(a->layer, 3);
    auto* probe = a->getComponent<SceneProbe>();
    EXPECT_EQ(probe->count, 5);
    EXPECT_EQ(probe->tint, (eng::Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(probe->label, "coin");  // not overridden
    eng::SceneObject* shine = a->find("Shine");
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->getComponent<SceneTarget>()->lastArg, 77);
    // References inside the template point into this instance; a reference written in an
    // override names an object of the scene.
    EXPECT_EQ(probe->target.get(), a->getComponent<SceneTarget>());
    EXPECT_EQ(probe->other.get(), world.find("Target"));

    // The plain instance keeps the template's own name and values.
    eng::SceneObject* plain = world.find("Coin");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, a);
    EXPECT_EQ(plain->transform().localPosition(), (eng::Vec3{0, 5, 0}));
    EXPECT_EQ(plain->getComponent<SceneProbe>()->count, 1);
    EXPECT_EQ(plain->find("Shine")->getComponent<SceneTarget>()->lastArg, 1);
    // "Coin A" had this reference overridden to the scene's "Target"; here the template's own
    // reference stands and leads to this instance's "Shine".
    EXPECT_EQ(plain->getComponent<SceneProbe>()->other.get(), plain->find("Shine"));
    // Children given by the instance join the template's own.
    ASSERT_EQ(plain->childCount(), 2u);
    // The template's child keeps index 0 and the instance's child follows it.
    EXPECT_EQ(plain->child(1)->name, "Extra");
    EXPECT_EQ(plain->child(1)->getComponent<SceneTarget>()->lastArg, 9);
}

// The order matters as well: both coins are created before either is started, so a start callback
// can count on the other objects of its scene having been created.
TEST_F(SceneFieldsTest, LoadedObjectsGetCreationCallbacksOnlyWhenTheyJoinTheWorld) {
    // Both coin instances are active: each got onCreate then onSceneStart at the scene load.
    EXPECT_EQ(events(), (std::vector<std::string>{"Coin A:create", "Coin:create", "Coin A:start", "Coin:start"}));
}

TEST(SceneTemplateFile, ATemplateMayNameItselfInAFieldAndNestOthers) {
    eng::TemplateLibrary::global().clear();
    std::string error;
    auto spawner = eng::TemplateLibrary::global().load("templates/spawner.json", kRoot, error);
    ASSERT_TRUE(spawner) << error;
    // build() gives a tree that is in no world; its references must already be resolved at this
    // point.
    auto tree = spawner->build(error);
    ASSERT_TRUE(tree) << error;
    // Naming itself in a field is allowed because the field just points at the shared template and
    // builds nothing. A template that has itself as a child is refused as a loop.
    EXPECT_EQ(tree->getComponent<SceneProbe>()->spawn.get(), spawner.get());
    eng::SceneObject* inner = tree->find("Inner");
    ASSERT_NE(inner, nullptr);
    // The nested instance resolves its references within itself, not from the root of the outer
    // tree.
    EXPECT_EQ(inner->getComponent<SceneProbe>()->other.get(), inner->find("Shine"));
}

}  // namespace
