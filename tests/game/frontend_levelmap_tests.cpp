// The level map: a level's button shows only once the level is reached, decided when the map
// first opens.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/frontend/LockLevel.h"

using menutest::MenuFixture;

namespace {

// Levels 1..10 of the fixture map whose buttons show.
std::vector<int> shownLevels(MenuFixture& f) {
    std::vector<int> out;
    for (int n = 1; n <= 10; ++n) {
        if (f.shown("Canvas/LevelMap/L" + std::to_string(n) + "/Button")) out.push_back(n);
    }
    return out;
}

std::vector<int> upTo(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

}  // namespace

TEST(LevelMap, ShowsTheButtonsOfReachedLevelsOnly) {
    // Level 10's label is marked up ("<b>10</b>"): the number is read from the text shown.
    const std::pair<std::map<std::string, int>, std::vector<int>> cases[] = {
        {{}, upTo(1)},
        {{{"ReachedLevel", 8}}, upTo(8)},  // 8 itself stays: greater than, not greater or equal
        {{{"ReachedLevel", 9}}, upTo(9)},
        {{{"ReachedLevel", 10}}, upTo(10)},
        {{{"ReachedLevel", 40}}, upTo(10)},
    };
    for (const auto& [saved, expected] : cases) {
        MenuFixture f(saved);
        f.loadMenu();
        f.click("Canvas/MainMenu/LevelButton");
        f.frames(1);
        EXPECT_EQ(shownLevels(f), expected) << "ReachedLevel " << f.saved("ReachedLevel");
    }
}

TEST(LevelMap, TheLockIsDecidedWhenTheMapFirstOpensAndLogged) {
    MenuFixture f({{"ReachedLevel", 2}});
    f.loadMenu();
    f.prefs.setInt("ReachedLevel", 5);  // before the first opening: counts
    eng::LogCapture log;
    f.click("Canvas/MainMenu/LevelButton");
    f.frames(1);
    EXPECT_EQ(shownLevels(f), upTo(5));
    EXPECT_TRUE(log.contains("Test", eng::LogLevel::Info));
    EXPECT_TRUE(log.contains("5", eng::LogLevel::Info));
    EXPECT_EQ(f.get<LockLevel>("Canvas/LevelMap/L3")->reachedLevel(), 5);

    f.prefs.setInt("ReachedLevel", 9);  // after it: shows at the next load of the menu
    f.click("Canvas/LevelMap/L1/Button");
    EXPECT_EQ(shownLevels(f), upTo(5));
}

TEST(LevelMap, ALabelThatIsNoNumberLeavesTheButtonAndSaysWhere) {
    MenuFixture f;
    f.loadMenu();
    f.get<eng::Text>("Canvas/LevelMap/L7/Label")->text = "seven";
    eng::LogCapture log;
    f.click("Canvas/MainMenu/LevelButton");
    f.frames(1);
    EXPECT_TRUE(f.shown("Canvas/LevelMap/L7/Button"));
    EXPECT_FALSE(f.shown("Canvas/LevelMap/L8/Button"));
    EXPECT_TRUE(log.contains("'seven'", eng::LogLevel::Warning));
    EXPECT_TRUE(log.contains("/Canvas/LevelMap/L7", eng::LogLevel::Warning));
}
