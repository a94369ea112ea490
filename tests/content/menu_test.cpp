// The shipped menu scene: it loads and runs without a warning, a fresh start stores exactly the
// five skins owned from the start, and its data covers what the rest of the game relies on
// (a map button per level of the build list, every sound the game plays, the eight skins).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/App.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/scene/Binding.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/frontend/LockLevel.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"
#include "game/workshop/WorkshopController.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The tests use the menu in two ways: the first runs a whole headless app on the scratch folder,
// the others load the menu file through loadMenu() and inspect its object tree without stepping a
// frame.
class MenuContent : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
    }
    void TearDown() override {
        // The setting is not tied to the fixture object, so it is put back here or it would carry
        // over into tests that run later in the same process.
        eng::setLogToStderr(true);
    }

    // The menu file's objects, loaded outside any world.
    std::vector<std::unique_ptr<eng::SceneObject>> loadMenu() {
        eng::SceneLoader loader("scenes/menu.json");
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns void and cannot stand
        // in a function that returns a value. A failed load is recorded and the test goes on with
        // whatever roots there are.
        EXPECT_TRUE(loader.loadAll()) << loader.error();
        // Ownership passes to the caller, who must keep the vector alive for as long as pointers
        // from all() are in use.
        return loader.takeRoots();
    }
    template <class T>
    static std::vector<T*> all(std::vector<std::unique_ptr<eng::SceneObject>>& roots) {
        // Plain pointers into the trees owned by roots, gathered root by root; they own nothing.
        std::vector<T*> out;
        for (auto& r : roots) r->getComponentsInChildren<T>(out, true);
        return out;
    }

    testsupport::ScratchDir scratch_{"ds-menu-content"};
    // Members initialise in declaration order, so this must stay below scratch_, whose path it
    // reads.
    fs::path dir = scratch_.path();
};

TEST_F(MenuContent, RunsOnAFreshFolderWithoutWarningsAndStoresOnlyTheStartingSkins) {
    // Opened before the app is built, so messages logged during start() are caught as well as
    // those from the frames.
    eng::LogCapture log;
    app::Options o;
    o.headless = true;
    // Bounds run(), and the framesRun() check below shows that the run reached all 120 frames.
    o.frames = 120;
    o.dataDir = dir.string();
    app::App game(o);
    std::string error;
    ASSERT_TRUE(game.start(error)) << error;
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.framesRun(), 120);
    EXPECT_EQ(game.engine().world().sceneIndex(), 0);
    EXPECT_EQ(game.engine().world().sceneName(), "Menu");
    // Joins all the messages above Info level, so a failure prints every one of them and not just
    // a count.
    std::string faults;
    for (const eng::LogEntry& e : log.entries()) {
        if (e.level != eng::LogLevel::Info) faults += e.message + "\n";
    }
    EXPECT_EQ(faults, "") << "the menu logged warnings or errors";

    const nlohmann::json report = nlohmann::json::parse(game.reportJson());
    // A braced list of pairs that each begin with a string becomes a JSON object, here skin name
    // to 1.
    const nlohmann::json expected = {{"Normal Ball", 1}, {"Devil Ball", 1}, {"Angel Ball", 1},
                                     {"Money Ball", 1},  {"King Ball", 1}};
    // Compares the whole object, so an additional stored key fails the test just as a missing skin
    // does.
    EXPECT_EQ(report["prefs"], expected);
}

TEST_F(MenuContent, TheLevelMapHasOneWorkingButtonPerLevelOfTheBuildList) {
    std::string error;
    auto list = eng::BuildList::load("scenes/build_list.json", eng::defaultAssetRoot(), error);
    ASSERT_TRUE(list) << error;
    std::set<int> levels;
    for (const auto& e : list->entries()) {
        // Index 0 is the menu itself, which needs no button on the map.
        if (e.index >= 1) levels.insert(e.index);
    }
    // Without this, an empty list and a map without buttons would compare equal at the end and the
    // test would pass having checked nothing.
    ASSERT_FALSE(levels.empty());

    auto roots = loadMenu();
    std::set<int> mapped;
    for (LockLevel* lock : all<LockLevel>(roots)) {
        SCOPED_TRACE(lock->sceneObject().path());
        ASSERT_TRUE(lock->level);
        ASSERT_TRUE(lock->levelButton);
        const int number = std::stoi(lock->level->text);
        // insert() reports false for a number already present. The set comparison at the end could
        // not show a repeat, since a set keeps one copy.
        EXPECT_TRUE(mapped.insert(number).second) << "level " << number << " twice on the map";
        // The label sits on the button, so a hidden button takes its number with it, and the
        // button starts that very level.
        EXPECT_EQ(lock->level->sceneObject().parent(), lock->levelButton.get());
        auto* button = lock->levelButton->getComponent<eng::Button>();
        ASSERT_NE(button, nullptr);
        // Exactly one binding, so a click does nothing besides goToLevel, and index 0 below is in
        // range. A button labelled 7 must pass 7.
        ASSERT_EQ(button->clickBindings.size(), 1u);
        EXPECT_EQ(button->clickBindings[0].method(), "goToLevel");
        EXPECT_EQ(button->clickBindings[0].arg(), std::optional<int>(number));
        // Something is drawn where a hidden button was.
        EXPECT_NE(lock->sceneObject().find("Locked/Lock"), nullptr);
    }
    // Equality works both ways: a level without a button fails, and so does a button for a level
    // that is not in the list.
    EXPECT_EQ(mapped, levels) << "run tools/menu/make_menu.py after changing the build list";
}

TEST_F(MenuContent, EveryButtonDoesSomethingAndTheProcessWideHoldersAreThere) {
    auto roots = loadMenu();
    for (eng::Button* b : all<eng::Button>(roots)) {
        EXPECT_FALSE(b->clickBindings.empty()) << b->sceneObject().path() << " does nothing";
    }

    auto managers = all<AudioManager>(roots);
    ASSERT_EQ(managers.size(), 1u);
    // The values point into the manager's own sounds, so they last only as long as roots does.
    std::map<std::string, const Sound*> sounds;
    for (const Sound& s : managers[0]->sounds) sounds.emplace(s.name, &s);
    const std::set<std::string> music = {"Main Menu", "Theme", "Theme Music Garden",
                                         "Theme Music Night"};
    const std::set<std::string> effects = {"Coin Collect", "Power Up Collect", "Ice Breaking",
                                           "Bounce",       "Player Death",     "Win Sound",
                                           "Button Click", "Drop Streak"};
    EXPECT_EQ(sounds.size(), music.size() + effects.size()) << "a sound listed twice or extra";
    for (const std::string& name : music) {
        // Must come before the lookups below: operator[] on a missing name would insert a null
        // pointer, which would then be dereferenced.
        ASSERT_TRUE(sounds.count(name)) << name;
        EXPECT_TRUE(sounds[name]->clip) << name;
        EXPECT_TRUE(sounds[name]->loop) << name;
        EXPECT_EQ(sounds[name]->mixerGroup, eng::AudioGroup::Music) << name;
    }
    for (const std::string& name : effects) {
        ASSERT_TRUE(sounds.count(name)) << name;
        EXPECT_TRUE(sounds[name]->clip) << name;
        // Effects play once while music loops, and each kind must sit in its own mixer group.
        EXPECT_FALSE(sounds[name]->loop) << name;
        EXPECT_EQ(sounds[name]->mixerGroup, eng::AudioGroup::Effects) << name;
    }

    auto holders = all<ChosenBall>(roots);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0]->ballSkin.BallName, "Normal Ball");
    EXPECT_FALSE(holders[0]->ballSkin.BallImage.empty());
}

TEST_F(MenuContent, TheCatalogueHoldsTheEightSkinsInTheirSavedOrder) {
    auto roots = loadMenu();
    auto shops = all<WorkshopController>(roots);
    ASSERT_EQ(shops.size(), 1u);
    const std::vector<BallSkin>& skins = shops[0]->ballSkins;
    // The order is what "selectedBall" indexes and the names are the ownership keys: neither may
    // change between versions. Only the three bought skins carry a price.
    const std::vector<std::pair<std::string, float>> expected = {
        {"Normal Ball", 0.0f}, {"Angry Ball", 300.0f}, {"Nerd Ball", 600.0f},
        {"Punk Ball", 1200.0f}, {"Devil Ball", 0.0f},  {"Angel Ball", 0.0f},
        {"Money Ball", 0.0f},   {"King Ball", 0.0f}};
    // Fatal, because the loop indexes expected by the position in skins.
    ASSERT_EQ(skins.size(), expected.size());
    std::set<std::string> pictures;
    for (size_t i = 0; i < skins.size(); ++i) {
        SCOPED_TRACE(skins[i].BallName);
        EXPECT_EQ(skins[i].BallName, expected[i].first);
        // Exact comparison is fine here, as these whole-number prices are represented exactly in a
        // float.
        EXPECT_EQ(skins[i].CoinPrice, expected[i].second);
        EXPECT_FALSE(skins[i].BallSpecialCapabilities.empty());
        EXPECT_FALSE(skins[i].BallDescription.empty());
        EXPECT_TRUE(pictures.insert(skins[i].BallImage.path).second) << "picture used twice";
    }
    // The capability texts tell the two scoring skins apart from the rest.
    EXPECT_NE(skins[6].BallSpecialCapabilities.find("double"), std::string::npos);
    // Positions 6 and 7 are Money Ball and King Ball, as the loop above has checked by name.
    EXPECT_NE(skins[7].BallSpecialCapabilities.find("triple"), std::string::npos);
}

}  // namespace
