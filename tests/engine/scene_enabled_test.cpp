// A component can start switched off from its scene file: it is created, but gets no scene
// start and no frames until code enables it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/scene/SceneLoader.h"
#include "scene_test_types.h"

namespace {

using scenetest::events;

bool saw(const std::string& e) { return std::find(events().begin(), events().end(), e) != events().end(); }

// The scene needs two logging objects for this to prove anything: "off", whose SceneLog starts
// disabled, and "on", the control that must run in the same frame.
TEST(SceneEnabledKey, DisabledComponentIsCreatedButNotStartedUntilEnabled) {
    events().clear();
    eng::SceneLoader loader("scenes/disabled.json", std::string(DS_TEST_DATA) + "/scenes");
    ASSERT_TRUE(loader.loadAll()) << loader.error();
    auto roots = loader.takeRoots();
    eng::World world;
    world.loadScene(1, "Disabled", [&](eng::World& w) {
        // Ownership of the loaded roots moves into the world here, so the vector must not be used
        // for its objects afterwards.
        for (auto& r : roots) w.adopt(std::move(r));
    });
    world.frame(1.0f / 60);
    EXPECT_TRUE(saw("off:create"));
    EXPECT_FALSE(saw("off:start"));
    EXPECT_FALSE(saw("off:frame"));
    // Without this the two missing "off" events would prove little, since a frame that reached no
    // component at all would also leave them out.
    EXPECT_TRUE(saw("on:frame"));
    auto* log = world.find("off")->getComponent<scenetest::SceneLog>();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->enabled());
    // Enabling is followed by one more frame before the checks, and both the late start and the
    // first frame must have arrived by its end.
    log->setEnabled(true);
    world.frame(1.0f / 60);
    EXPECT_TRUE(saw("off:start"));
    EXPECT_TRUE(saw("off:frame"));
}

TEST(SceneEnabledKey, NonBooleanIsRefused) {
    const std::string root = ::testing::TempDir();
    const std::string path = root + "/disabled_bad.json";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The value is the number 1, which must not be taken as true.
    std::fputs(R"({"name": "Bad", "objects": [{"name": "x", "components": [{"type": "SceneLog", "enabled": 1}]}]})", f);
    std::fclose(f);
    eng::SceneLoader bad("disabled_bad.json", root);
    EXPECT_FALSE(bad.loadAll());
    EXPECT_NE(bad.error().find("objects[0].components[0].enabled: expected true or false"), std::string::npos)
        << bad.error();
    std::remove(path.c_str());
}

}  // namespace
