// The workshop's upgrade shop: start-up state, purchases against the coin label, the
// not-enough-coins notice, level 5 and the screen switches.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/services/ChosenBall.h"
#include "game/workshop/WorkshopController.h"

using menutest::MenuFixture;

namespace {

// One upgrade as the scene sets it up. prices[i] is the cost of going from level i + 1 to i + 2,
// so four prices cover levels 1 to 5.
struct UpgradeRow {
    const char* name;     // "Speed"
    const char* key;      // "SpeedLevel"
    const char* button;   // plus button path
    int prices[4];
};

// The order is relied on: tests pick rows by index, and row 3, Shield, is also index 3 in the
// controller's upgradeLevels. The prices must match those in the scene.
const UpgradeRow kRows[] = {
    {"Speed", "SpeedLevel", "Canvas/Workshop/SpeedPlus", {100, 200, 300, 400}},
    {"Magnet", "MagnetLevel", "Canvas/Workshop/MagnetPlus", {40, 80, 120, 160}},
    {"Dash", "DashLevel", "Canvas/Workshop/DashPlus", {60, 120, 180, 240}},
    {"Shield", "ShieldLevel", "Canvas/Workshop/ShieldPlus", {70, 140, 210, 280}},
};

std::string text(MenuFixture& f, const std::string& path) {
    auto* t = f.get<eng::Text>(path);
    return t ? t->text : "<none>";
}

// Segments count from 1: Speed with segment 2 reads "Canvas/Workshop/SpeedBar/S2" and gives
// "bar2.svg" once filled. An image without a sprite gives an empty string, which stands for a
// level not reached.
std::string barSprite(MenuFixture& f, const UpgradeRow& row, int segment) {
    auto* img = f.get<eng::Image>("Canvas/Workshop/" + std::string(row.name) + "Bar/S" +
                                  std::to_string(segment));
    if (!img || img->sprite.empty()) return "";
    const std::string& p = img->sprite.path;
    return p.substr(p.rfind('/') + 1);
}

// Opens the workshop screen from the main menu.
void openWorkshop(MenuFixture& f) { f.click("Canvas/MainMenu/WorkshopButton"); }

}  // namespace

TEST(WorkshopStart, FreshInstallShowsLevelOneEverywhereAndOwnsTheFiveFreeSkins) {
    MenuFixture f;
    f.loadMenu();
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "0");
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Coins"), "0");
    for (const UpgradeRow& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(f, "Canvas/Workshop/" + std::string(row.name) + "Price"),
                  std::to_string(row.prices[0]));
        EXPECT_EQ(barSprite(f, row, 1), "bar1.svg");  // the scene's own level-1 look
        for (int s = 2; s <= 5; ++s) EXPECT_EQ(barSprite(f, row, s), "") << "segment " << s;
        EXPECT_TRUE(f.shown("Canvas/Workshop/" + std::string(row.name) + "PlusBar"));
        EXPECT_TRUE(f.shown(row.button));
    }
    const std::map<std::string, int> expected = {{"Normal Ball", 1}, {"Devil Ball", 1},
                                                 {"Angel Ball", 1},  {"Money Ball", 1},
                                                 {"King Ball", 1}};
    // The whole map is compared, so loading may store the five ownership flags and nothing else:
    // no coins, levels or selection. Those keys stay unset until something is bought or selected.
    EXPECT_EQ(f.prefs.all(), expected);
    ASSERT_TRUE(ChosenBall::instance);
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Normal Ball");
    EXPECT_EQ(WorkshopController::instance->shownBall(), 0);
}

TEST(WorkshopStart, SavedLevelsFillTheBarsAndLevelFiveHidesOnlyThePlusBar) {
    MenuFixture f({{"Coin", 321}, {"SpeedLevel", 3}, {"ShieldLevel", 5}, {"selectedBall", 6}});
    f.loadMenu();
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "321");
    // At level 3 the next step costs prices[2] = 300, and segments 2 and 3 are filled while 4
    // stays empty.
    EXPECT_EQ(text(f, "Canvas/Workshop/SpeedPrice"), "300");
    EXPECT_EQ(barSprite(f, kRows[0], 2), "bar2.svg");
    EXPECT_EQ(barSprite(f, kRows[0], 3), "bar3.svg");
    EXPECT_EQ(barSprite(f, kRows[0], 4), "");
    EXPECT_TRUE(f.shown("Canvas/Workshop/SpeedPlusBar"));

    // Level 5 has no next step, so the label shows 0 instead of reading past the four prices.
    EXPECT_EQ(text(f, "Canvas/Workshop/ShieldPrice"), "0");
    for (int s = 2; s <= 5; ++s) {
        EXPECT_EQ(barSprite(f, kRows[3], s), "bar" + std::to_string(s) + ".svg") << s;
    }
    EXPECT_FALSE(f.shown("Canvas/Workshop/ShieldPlusBar"));
    EXPECT_TRUE(f.shown("Canvas/Workshop/ShieldPlus")) << "hidden only by the first press";
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Money Ball");
}

// A single press with a given balance. When the purchase is refused, coinsAfter equals coins.
struct PurchaseCase {
    int coins;
    int row;  // index into kRows
    bool buys;
    int coinsAfter;
};

// The parameterised cases are registered as Cases/WorkshopPurchase, so the plain tests further
// down can use the same suite name without a clash.
class WorkshopPurchase : public ::testing::TestWithParam<PurchaseCase> {};

TEST_P(WorkshopPurchase, TakesThePriceOffTheLabelOrShowsTheNotice) {
    const PurchaseCase c = GetParam();
    const UpgradeRow& row = kRows[c.row];
    MenuFixture f({{"Coin", c.coins}});
    f.loadMenu();
    openWorkshop(f);
    f.click(row.button);
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), std::to_string(c.coinsAfter));
    // The label and the stored balance are checked separately, because a purchase has to update
    // both.
    EXPECT_EQ(f.saved("Coin"), c.coinsAfter);
    // An unset key reads as -1. A first purchase stores 2, since level 1 is the unsaved starting
    // state.
    EXPECT_EQ(f.saved(row.key), c.buys ? 2 : -1);
    EXPECT_EQ(f.shown("Canvas/Workshop/Notice"), !c.buys);
    // The label moves on to the following step's price: for Speed from 100 to 200 after buying,
    // and it stays at 100 otherwise.
    EXPECT_EQ(text(f, "Canvas/Workshop/" + std::string(row.name) + "Price"),
              std::to_string(row.prices[c.buys ? 1 : 0]));
    EXPECT_EQ(barSprite(f, row, 2), c.buys ? "bar2.svg" : "");
}

// The same 50 coins are enough for Magnet but not for Speed, which shows that each button uses its
// own row. The last case is Shield: 1000 - 70 = 930.
INSTANTIATE_TEST_SUITE_P(Cases, WorkshopPurchase,
                         ::testing::Values(PurchaseCase{100, 0, true, 0},     // exactly enough
                                           PurchaseCase{99, 0, false, 99},    // one short
                                           PurchaseCase{50, 1, true, 10},     // magnet at 40
                                           PurchaseCase{50, 0, false, 50},    // speed at 100
                                           PurchaseCase{1000, 3, true, 930}));

TEST(WorkshopPurchase, NoticeLastsOneSecondFromTheEarliestPress) {
    MenuFixture f({{"Coin", 10}});
    f.loadMenu();
    openWorkshop(f);
    f.click("Canvas/Workshop/SpeedPlus");
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice"));
    f.frames(30);  // half a second
    // A second refused press while the notice is still up. It must not lengthen the time that
    // began with the first one.
    f.click("Canvas/Workshop/MagnetPlus");
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice"));
    f.frames(29);
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice")) << "hidden before the first second was over";
    // About 61 frames have now passed since the first press but only about 31 since the second, so
    // only the first one's second is over.
    f.frames(2);
    EXPECT_FALSE(f.shown("Canvas/Workshop/Notice")) << "the first press's routine hides it";
    // Goes past the end of the second press's own second too, to show that it doesn't bring the
    // notice back.
    f.frames(40);
    EXPECT_FALSE(f.shown("Canvas/Workshop/Notice"));
    EXPECT_EQ(f.saved("Coin"), 10);
}

TEST(WorkshopPurchase, RisesToFiveThenPressesCostNothingAndHideThePlusButton) {
    // Dash is one step below the top and Shield already there, so one test covers both reaching
    // level 5 and pressing at level 5.
    MenuFixture f({{"Coin", 1000}, {"DashLevel", 4}, {"ShieldLevel", 5}});
    f.loadMenu();
    openWorkshop(f);

    f.click("Canvas/Workshop/DashPlus");  // level 4 -> 5 for 240
    EXPECT_EQ(f.saved("DashLevel"), 5);
    EXPECT_EQ(f.saved("Coin"), 760);
    EXPECT_FALSE(f.shown("Canvas/Workshop/DashPlus"));
    EXPECT_FALSE(f.shown("Canvas/Workshop/DashPlusBar"));
    EXPECT_EQ(text(f, "Canvas/Workshop/DashPrice"), "0");
    EXPECT_EQ(barSprite(f, kRows[2], 5), "bar5.svg");

    // After loading at level 5 the plus button is still there, and this press is what hides it.
    // The balance must stay at 760, what was left after Dash cost 240.
    f.click("Canvas/Workshop/ShieldPlus");  // already 5: free, stays 5
    EXPECT_EQ(f.saved("ShieldLevel"), 5);
    EXPECT_EQ(f.saved("Coin"), 760);
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "760");
    EXPECT_FALSE(f.shown("Canvas/Workshop/ShieldPlus"));
    EXPECT_EQ(WorkshopController::instance->upgradeLevels(3), 5);
}

TEST(WorkshopPurchase, FourPurchasesWalkThePriceArray) {
    MenuFixture f({{"Coin", 1000}});
    f.loadMenu();
    openWorkshop(f);
    int coins = 1000;
    for (int level = 2; level <= 5; ++level) {
        // Level 2 is paid with prices[0] and level 5 with prices[3], so the balance goes 1000,
        // 900, 700, 400, 0. The last step again needs exactly what is left.
        coins -= kRows[0].prices[level - 2];
        f.click("Canvas/Workshop/SpeedPlus");
        EXPECT_EQ(f.saved("SpeedLevel"), level);
        EXPECT_EQ(f.saved("Coin"), coins);
    }
    EXPECT_EQ(coins, 0);
    EXPECT_FALSE(f.shown("Canvas/Workshop/SpeedPlus"));
}

TEST(WorkshopPurchase, AnUnreadableCoinLabelBuysNothingAndSaysSo) {
    MenuFixture f({{"Coin", 500}});
    f.loadMenu();
    openWorkshop(f);
    eng::LogCapture log;
    // These are two letters O, not zeros. A purchase takes the balance from the label, so the text
    // must be refused as a whole and not read as 5, even though 500 coins are stored.
    f.get<eng::Text>("Canvas/Workshop/Coins")->text = "5OO";
    f.click("Canvas/Workshop/SpeedPlus");
    EXPECT_EQ(f.saved("Coin"), 500);
    // Still unset: the label is checked before any level is stored.
    EXPECT_EQ(f.saved("SpeedLevel"), -1);
    EXPECT_TRUE(log.contains("'5OO'", eng::LogLevel::Warning));
}

TEST(WorkshopScreens, SwitchesBetweenWorkshopChangeBallAndMainMenu) {
    MenuFixture f({{"Coin", 40}});
    f.loadMenu();
    openWorkshop(f);
    EXPECT_TRUE(f.shown("Canvas/Workshop"));
    EXPECT_FALSE(f.shown("Canvas/MainMenu"));

    // Changed behind the screens' backs, so that each label shows when it was last filled.
    f.prefs.setInt("Coin", 77);  // the change-ball label is refilled when that screen opens
    f.click("Canvas/Workshop/ChangeBallButton");
    EXPECT_FALSE(f.shown("Canvas/Workshop"));
    EXPECT_TRUE(f.shown("Canvas/ChangeBall"));
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Coins"), "77");
    // The workshop label still has the old 40 while its screen is hidden. It is refilled only on
    // the way back, as checked below.
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "40");

    // Stored directly, without the Select button, so the name and picture seen after going back
    // must come from the saved index.
    f.prefs.setInt("selectedBall", 7);
    f.click("Canvas/ChangeBall/Back");
    EXPECT_TRUE(f.shown("Canvas/Workshop"));
    EXPECT_FALSE(f.shown("Canvas/ChangeBall"));
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "77");
    EXPECT_EQ(text(f, "Canvas/Workshop/BallName"), "King Ball");
    EXPECT_NE(f.get<eng::Image>("Canvas/Workshop/BallPicture")->sprite.path.find("ball7.svg"),
              std::string::npos);

    f.click("Canvas/Workshop/BackButton");
    EXPECT_FALSE(f.shown("Canvas/Workshop"));
    EXPECT_TRUE(f.shown("Canvas/MainMenu"));
    // Going back has to open the main menu itself, with its own backdrop, and not the level map.
    EXPECT_FALSE(f.shown("Canvas/LevelMap"));
    EXPECT_NE(f.get<eng::SpriteRenderer>("Backdrop")->sprite.path.find("bg_main.svg"),
              std::string::npos);
}

TEST(WorkshopScreens, SkinBoughtOnTheChangeBallScreenIsGoneFromTheWorkshopBalance) {
    MenuFixture f({{"Coin", 600}});
    f.loadMenu();
    f.openChangeBall();
    f.swipe(-1080.0f);
    f.swipe(-1080.0f);  // page 3: Nerd Ball, 500
    f.click("Canvas/ChangeBall/Buy");
    EXPECT_EQ(f.saved("Coin"), 100);
    // Going back refills the workshop label. Purchases there spend from that label, so without the
    // refill the 500 coins just paid could be spent again.
    f.click("Canvas/ChangeBall/Back");
    EXPECT_EQ(text(f, "Canvas/Workshop/Coins"), "100");
    f.click("Canvas/Workshop/MagnetPlus");  // 40
    EXPECT_EQ(f.saved("Coin"), 60);
    // 600 - 500 - 40 leaves 60, short of Speed's 100, so the notice appears and the balance stays.
    f.click("Canvas/Workshop/SpeedPlus");  // 100: not enough any more
    EXPECT_EQ(f.saved("Coin"), 60);
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice"));
}
