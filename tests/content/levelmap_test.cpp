// The shipped menu's level map: every level of the build list has a node on a page of fifteen
// in level order, the map opens on the reached level's page with that level marked, and a page
// fits on portrait screens from 540 x 960 up, and on landscape windows, without nodes
// overlapping each other, the title or the page arrows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/frontend/LevelMapPager.h"
#include "game/frontend/LevelNodeMark.h"
#include "support/scene_lookup.h"
#include "support/scratch_dir.h"

namespace {

const std::string kMap = "Canvas/Level Map";

// Each instance runs its own headless app on its own scratch data folder, so the reached level
// saved by one case cannot reach the next. The folder is declared before the app, so the app is
// destroyed first, while the folder still exists.
class ShippedLevelMap {
public:
    // A constructor cannot hand back a failed start, so the failure is only recorded here; the
    // test must assert started() before it touches the world.
    ShippedLevelMap(int width, int height) {
        app::Options o;
        o.headless = true;
        o.dataDir = dir_.str();
        o.screenWidth = width;
        o.screenHeight = height;
        app_ = std::make_unique<app::App>(o);
        std::string error;
        started_ = app_->start(error);
        EXPECT_TRUE(started_) << error;
    }
    bool started() const { return started_; }
    eng::World& world() { return app_->engine().world(); }
    eng::SceneObject* find(const std::string& path) { return testsupport::findObject(world(), path); }
    bool shown(const std::string& path) { return testsupport::isShown(world(), path); }
    eng::Rect rectOf(const std::string& path) { return testsupport::screenRectAt(world(), path); }
    // Opens the map from the main menu with `reached` saved as the reached level.
    void openMap(int reached) {
        for (int i = 0; i < 70; ++i) app_->step();  // the menu's fade from black
        // The level has to be stored before the click, since the page the map opens on is expected
        // to follow from it.
        app_->engine().prefs().setInt("ReachedLevel", reached);
        auto* button = find("Canvas/Main Menu/Level Map")->getComponent<eng::Button>();
        // This assert leaves openMap only, not the calling test; the caller finds out by checking
        // that the map is shown.
        ASSERT_NE(button, nullptr);
        button->click();
        app_->step();
    }
    LevelMapPager* pager() { return find(kMap)->getComponent<LevelMapPager>(); }

private:
    testsupport::ScratchDir dir_{"ds-levelmap"};
    std::unique_ptr<app::App> app_;
    bool started_ = false;
};

bool overlap(const eng::Rect& a, const eng::Rect& b) { return !eng::Rect::intersect(a, b).empty(); }

TEST(LevelMapContent, EveryLevelHasANodeOnAPageOfFifteenInOrder) {
    eng::setLogToStderr(false);
    ShippedLevelMap map(540, 960);
    ASSERT_TRUE(map.started());
    // One scene of the build list is the menu, not a level.
    const int levels = map.world().service<eng::SceneManager>()->sceneCount() - 1;
    // With no levels the loop below would pass without checking anything.
    ASSERT_GE(levels, 1);
    LevelMapPager* pager = map.pager();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->levelsPerPage, 15);
    // Must hold before the loop, which indexes the nodes by level number: level 1 sits at index 0.
    ASSERT_EQ(static_cast<int>(pager->levelNodes.size()), levels);
    for (int n = 1; n <= levels; ++n) {
        eng::SceneObject* node = pager->levelNodes[n - 1].get();
        ASSERT_NE(node, nullptr) << "level " << n;
        EXPECT_EQ(node->name, "Level " + std::to_string(n));
        auto* mark = node->getComponent<LevelNodeMark>();
        ASSERT_NE(mark, nullptr) << node->path();
        ASSERT_TRUE(mark->level) << node->path();
        EXPECT_EQ(mark->level->text, std::to_string(n));
    }
    // Adding 14 rounds up, so a part-filled last page counts: 45 levels give 59 / 15 = 3 pages, 46
    // would give 60 / 15 = 4.
    EXPECT_EQ(pager->pageCount(), (levels + 14) / 15);
    EXPECT_EQ(pager->pages.size(), static_cast<size_t>(pager->pageCount()));
    EXPECT_EQ(pager->pageDots.size(), static_cast<size_t>(pager->pageCount()));
    eng::setLogToStderr(true);
}

TEST(LevelMapContent, OpensOnTheReachedPageWithTheLevelMarkedAndFitsTheScreen) {
    struct Case {
        int width, height, reached;
    };
    // The reached levels sit around page edges: 15 is the last on the first page, 16 and 31 each
    // start a new one, and 46 is one past the last of 45 levels.
    const Case cases[] = {{540, 960, 1},   {540, 960, 20},   {540, 960, 46},
                          {720, 1280, 31}, {1080, 1920, 15}, {1080, 2400, 16},
                          {1920, 1080, 8}, {1280, 720, 40}};  // landscape windows
    eng::setLogToStderr(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", reached " +
                     std::to_string(c.reached));
        // Created before the app, so warnings logged during its start count too.
        eng::LogCapture log;
        ShippedLevelMap map(c.width, c.height);
        ASSERT_TRUE(map.started());
        map.openMap(c.reached);
        ASSERT_TRUE(map.shown(kMap));
        const int levels = static_cast<int>(map.pager()->levelNodes.size());
        // Pages count from 0 here. Level 15 gives 14 / 15 = 0 and level 16 gives 15 / 15 = 1; 46
        // is first held to 45, giving page 2.
        const int page = (std::min(c.reached, levels) - 1) / 15;
        EXPECT_EQ(map.pager()->currentPage(), page);

        const eng::Rect title = map.rectOf(kMap + "/Title");
        // Page objects are named from 1, hence the added one.
        const eng::Rect band = map.rectOf(kMap + "/Page " + std::to_string(page + 1) + "/Band");
        std::vector<eng::Rect> keepClear = {title, band};
        for (const char* arrow : {"/Previous", "/Next"}) {
            // A hidden arrow takes no room, so only those on show must be kept clear.
            if (map.shown(kMap + arrow)) keepClear.push_back(map.rectOf(kMap + arrow));
        }
        std::vector<eng::Rect> nodes;
        for (int n = 1; n <= levels; ++n) {
            const std::string node = kMap + "/Level " + std::to_string(n);
            const bool onPage = (n - 1) / 15 == page;
            // Checked both ways: nodes of the open page must show, and those of other pages must
            // not.
            ASSERT_EQ(map.shown(node), onPage) << node;
            if (!onPage) continue;
            const eng::Rect r = map.rectOf(node);
            // On the screen, big enough to hit, clear of the rest.
            EXPECT_GE(r.x, 0.0f) << node;
            EXPECT_LE(r.x + r.width, static_cast<float>(c.width)) << node;
            EXPECT_GE(r.y, 0.0f) << node;
            EXPECT_LE(r.y + r.height, static_cast<float>(c.height)) << node;
            EXPECT_GE(r.width, 70.0f) << node;  // 100 px at 540 x 960, 75 at 1280 x 720
            // The list holds only the nodes already visited, so each pair is compared once and no
            // node with itself.
            for (const eng::Rect& other : nodes) EXPECT_FALSE(overlap(r, other)) << node;
            for (const eng::Rect& other : keepClear) EXPECT_FALSE(overlap(r, other)) << node;
            nodes.push_back(r);

            // The expected state comes from stateOf, so these checks prove that the node's parts
            // agree with it, not that its rule is right.
            const auto state = LevelNodeMark::stateOf(n, c.reached);
            EXPECT_EQ(map.shown(node + "/Halo"), state == LevelNodeState::Reached) << node;
            EXPECT_EQ(map.shown(node + "/Won"), state == LevelNodeState::Won) << node;
            EXPECT_EQ(map.shown(node + "/Button"), state != LevelNodeState::Locked) << node;
        }
        EXPECT_FALSE(nodes.empty());
        auto* hint = map.find(kMap + "/Hint")->getComponent<eng::Text>();
        // Compares two truths: the hint must read so while a level is left to win, and must not
        // once the reached level is past the last, as with 46 of 45.
        EXPECT_EQ(hint->text == "Win a level to open the next one", c.reached <= levels);
        EXPECT_EQ(log.count(eng::LogLevel::Warning), 0);
    }
    eng::setLogToStderr(true);
}

}  // namespace
