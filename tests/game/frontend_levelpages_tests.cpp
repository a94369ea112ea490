// The level map's pages and marks: the map opens on the reached level's page, the arrows and a
// swipe turn pages, and each node shows whether its level is won, the one to play, or locked.
// Fixture: tests/data/game/frontend/scenes/level_pages.json, seven levels three to a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/frontend/LevelMapPager.h"
#include "game/frontend/LevelNodeMark.h"

using menutest::MenuFixture;

namespace {

constexpr int kLevels = 7;
const std::string kMap = "Canvas/Map";

// The fixture's pages in a build list of seven levels.
struct PagesFixture : MenuFixture {
    explicit PagesFixture(std::map<std::string, int> saved = {}) : MenuFixture(std::move(saved)) {
        std::vector<eng::BuildListEntry> entries{{0, "Level Pages", "scenes/level_pages.json"}};
        for (int n = 1; n <= kLevels; ++n)
            entries.push_back({n, "Level " + std::to_string(n), "scenes/level_stub.json"});
        scenes.setBuildList(eng::BuildList(std::move(entries)));
        loadMenu();
    }
    void openMap() {
        find(kMap)->setActive(true);
        frames(1);
    }
    LevelMapPager* pager() { return get<LevelMapPager>(kMap); }
    std::string node(int n) { return kMap + "/L" + std::to_string(n); }
    // The levels whose nodes are on screen.
    std::vector<int> shownNodes() {
        std::vector<int> out;
        for (int n = 1; n <= kLevels; ++n) {
            if (shown(node(n))) out.push_back(n);
        }
        return out;
    }
    // Everything that belongs to page p (from 0) shows, and nothing of the others.
    void expectPage(int p) {
        EXPECT_EQ(pager()->currentPage(), p);
        std::vector<int> expected;
        for (int n = p * 3 + 1; n <= std::min(p * 3 + 3, kLevels); ++n) expected.push_back(n);
        EXPECT_EQ(shownNodes(), expected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(kMap + "/Page " + std::to_string(i + 1)), i == p) << "page " << i;
            EXPECT_EQ(shown(kMap + "/Dot " + std::to_string(i + 1) + "/On"), i == p) << "dot " << i;
        }
        EXPECT_EQ(shown(kMap + "/Previous"), p > 0);
        EXPECT_EQ(shown(kMap + "/Next"), p < 2);
    }
    void swipe(float dx, float dy = 0.0f) {
        eng::PointerEvent e;
        e.pressPosition = {540.0f, 900.0f};
        e.position = {540.0f + dx, 900.0f + dy};
        pager()->onDragEnd(e);
    }
};

TEST(LevelMapPages, PageOfALevel) {
    struct Case {
        int reached, perPage, pages, page;
    };
    const Case cases[] = {
        {1, 15, 3, 0},  {15, 15, 3, 0}, {16, 15, 3, 1}, {30, 15, 3, 1}, {31, 15, 3, 2},
        {45, 15, 3, 2}, {46, 15, 3, 2},  // every level won: the last page
        {0, 15, 3, 0},  {-4, 15, 3, 0}, {99, 15, 1, 0}, {5, 0, 3, 0},   {5, 15, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelMapPager::pageOfLevel(c.reached, c.perPage, c.pages), c.page)
            << "reached " << c.reached << ", " << c.perPage << " a page, " << c.pages << " pages";
    }
}

TEST(LevelMapPages, TheMapOpensOnThePageOfTheReachedLevel) {
    struct Case {
        int reached;  // 0: nothing saved
        int page;
    };
    const Case cases[] = {{0, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {8, 2}, {50, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ReachedLevel " + std::to_string(c.reached));
        std::map<std::string, int> saved;
        if (c.reached) saved["ReachedLevel"] = c.reached;
        PagesFixture f(saved);
        f.openMap();
        f.expectPage(c.page);
        const bool allWon = c.reached > kLevels;
        EXPECT_EQ(f.get<eng::Text>(kMap + "/Hint")->text,
                  allWon ? "Every level won" : "Win a level to open the next one");
    }
}

TEST(LevelMapPages, ArrowsAndSwipesTurnThePagesWithinTheMap) {
    PagesFixture f({{"ReachedLevel", 2}});
    f.openMap();
    f.expectPage(0);
    f.click(kMap + "/Next");
    f.expectPage(1);
    f.click(kMap + "/Next");
    f.expectPage(2);
    f.pager()->nextPage();  // past the end (its arrow is hidden): stays
    f.expectPage(2);
    f.click(kMap + "/Previous");
    f.expectPage(1);

    // The threshold is a fifth of the 1080-pixel screen width.
    f.swipe(-300.0f);  // to the left: the next page
    f.expectPage(2);
    f.swipe(300.0f);
    f.expectPage(1);
    f.swipe(-150.0f);  // too short
    f.expectPage(1);
    f.swipe(-300.0f, 500.0f);  // mostly upright: a scroll, not a page turn
    f.expectPage(1);
    f.swipe(300.0f);
    f.swipe(300.0f);  // before the first page: stays
    f.expectPage(0);

    // Closing and opening the map again goes back to the reached level's page.
    f.pager()->showPage(2);
    f.find(kMap)->setActive(false);
    f.openMap();
    f.expectPage(0);
}

TEST(LevelMapPages, NodesShowWonReachedAndLocked) {
    PagesFixture f({{"ReachedLevel", 5}});
    f.openMap();
    for (int p = 0; p < 3; ++p) {
        f.pager()->showPage(p);  // a node decides its marks when it first shows
        f.frames(1);
    }
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const LevelNodeState expected = n < 5    ? LevelNodeState::Won
                                        : n == 5 ? LevelNodeState::Reached
                                                 : LevelNodeState::Locked;
        EXPECT_EQ(f.get<LevelNodeMark>(f.node(n))->state(), expected);
        EXPECT_EQ(f.shown(f.node(n) + "/Won"), expected == LevelNodeState::Won);
        EXPECT_EQ(f.shown(f.node(n) + "/Halo"), expected == LevelNodeState::Reached);
        EXPECT_EQ(f.shown(f.node(n) + "/Button/Gold"), expected == LevelNodeState::Reached);
        EXPECT_EQ(f.shown(f.node(n) + "/Button"), expected != LevelNodeState::Locked);
    }
}

TEST(LevelMapPages, NodeStateByLevelAndReachedLevel) {
    struct Case {
        int level, reached;
        LevelNodeState state;
    };
    const Case cases[] = {{1, 1, LevelNodeState::Reached},   {2, 1, LevelNodeState::Locked},
                          {1, 2, LevelNodeState::Won},       {45, 46, LevelNodeState::Won},
                          {45, 45, LevelNodeState::Reached}, {3, 0, LevelNodeState::Locked}};
    for (const Case& c : cases) {
        EXPECT_EQ(LevelNodeMark::stateOf(c.level, c.reached), c.state)
            << "level " << c.level << " reached " << c.reached;
    }
}

TEST(LevelMapPages, ANodeWithoutANumberStaysUnmarkedAndSaysWhere) {
    PagesFixture f({{"ReachedLevel", 3}});
    f.get<eng::Text>(f.node(2) + "/Button/Number")->text = "two";
    eng::LogCapture log;
    f.openMap();
    EXPECT_FALSE(f.shown(f.node(2) + "/Won"));
    EXPECT_FALSE(f.shown(f.node(2) + "/Halo"));
    EXPECT_TRUE(f.shown(f.node(1) + "/Won"));
    EXPECT_TRUE(log.contains("LevelNodeMark", eng::LogLevel::Warning));
    EXPECT_TRUE(log.contains("/Canvas/Map/L2", eng::LogLevel::Warning));
}

}  // namespace
