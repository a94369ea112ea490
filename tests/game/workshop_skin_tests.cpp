// The skin catalogue: page building and spacing, buying with coins, unlocking and selecting.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/services/ChosenBall.h"
#include "game/workshop/BuyUsingCoinButton.h"
#include "game/workshop/GeneralNumber.h"
#include "game/workshop/PageSwiper.h"
#include "game/workshop/WorkshopController.h"

using menutest::MenuFixture;

namespace {

// Cuts the path after its last slash, so "a/b/ball2.svg" gives "ball2.svg". With no slash, rfind
// gives npos, adding 1 wraps to 0 and the whole path is returned.
std::string fileOf(const eng::SpriteRef& s) {
    return s.empty() ? "" : s.path.substr(s.path.rfind('/') + 1);
}

std::string text(MenuFixture& f, const std::string& path) {
    auto* t = f.get<eng::Text>(path);
    return t ? t->text : "<none>";
}

}  // namespace

// A screen size with the canvas settings to scale it by. A match of 0 takes the width ratio alone,
// 1 the height ratio alone, and values between blend the two.
struct ScaleCase {
    int width, height;
    eng::Vec2 reference;
    float match;
};

TEST(WorkshopGetScale, BlendsWidthAndHeightRatiosLikeTheCanvasScaler) {
    const ScaleCase cases[] = {
        {1080, 1920, {1480, 720}, 0.0f}, {1480, 720, {1480, 720}, 0.0f},
        {2960, 360, {1480, 720}, 0.5f},  {720, 1280, {1480, 720}, 1.0f},
        {1440, 2560, {800, 600}, 0.25f},
    };
    for (const ScaleCase& c : cases) {
        const float s = WorkshopController::GetScale(c.width, c.height, c.reference, c.match);
        const float engine = eng::CanvasScaler::computeScale(
            eng::ScaleMode::ScaleWithScreenSize, c.reference, c.match, 1.0f,
            {static_cast<float>(c.width), static_cast<float>(c.height)});
        // The workshop has its own scale function, and the two must agree, or the page spacing
        // would drift away from the canvas it is drawn on.
        EXPECT_NEAR(s, engine, 1e-5f) << c.width << "x" << c.height << " match " << c.match;
    }
    // Fixed results as well, so an error shared by both functions would still show.
    EXPECT_FLOAT_EQ(WorkshopController::GetScale(1080, 1920, {1480, 720}, 0.0f), 1080.0f / 1480.0f);
    // The ratios are 2960/1480 = 2 and 360/720 = 0.5. Blended evenly as powers they cancel out to
    // 1, where a plain average would give 1.25.
    EXPECT_FLOAT_EQ(WorkshopController::GetScale(2960, 360, {1480, 720}, 0.5f), 1.0f);
}

TEST(WorkshopCatalogue, OnePagePerSkinFilledInHierarchyOrderAndOneScreenApart) {
    MenuFixture f;
    f.loadMenu();
    eng::SceneObject* holder = f.find("Canvas/ChangeBall/Pages");
    ASSERT_NE(holder, nullptr);
    const auto& skins = WorkshopController::instance->ballSkins;
    // Both counts are asserted before the loop, which uses one index for skins and pages alike.
    ASSERT_EQ(skins.size(), 8u);
    ASSERT_EQ(holder->childCount(), 8u);
    for (size_t k = 0; k < skins.size(); ++k) {
        SCOPED_TRACE(k);
        eng::SceneObject* page = holder->child(k);
        EXPECT_EQ(page->getComponentInChildren<eng::Text>(true)->text, skins[k].BallName);
        EXPECT_EQ(fileOf(page->find("Picture")->getComponent<eng::Image>()->sprite),
                  "ball" + std::to_string(k) + ".svg");
        EXPECT_EQ(page->find("Info/Ability")->getComponent<eng::Text>()->text,
                  skins[k].BallSpecialCapabilities);
        EXPECT_EQ(page->find("Info/About")->getComponent<eng::Text>()->text,
                  skins[k].BallDescription);
        auto* rect = page->getComponent<eng::RectTransform>();
        // Page k sits k reference widths to the right, so the last one, page 7, is at 10360 canvas
        // units.
        EXPECT_NEAR(rect->anchoredPosition.x, 1480.0f * static_cast<float>(k), 0.01f);
        EXPECT_EQ(rect->anchoredPosition.y, 0.0f) << "the template's y is replaced by 0";
        EXPECT_EQ(rect->sizeDelta, (eng::Vec2{1480.0f, 720.0f})) << "its own layout stays";
    }
    // The canvas scales with the width against 1480, so one page is one screen width.
    auto* second = holder->child(2)->getComponent<eng::RectTransform>();
    auto* first = holder->child(0)->getComponent<eng::RectTransform>();
    // Two pages are 2960 canvas units, and the scale of 1080/1480 turns them into 2160 pixels.
    // This is why a swipe of 1080 pixels moves the row by one page in the tests below.
    EXPECT_NEAR(second->screenPosition().x - first->screenPosition().x, 2.0f * 1080.0f, 0.5f);
}

TEST(WorkshopCatalogue, FirstPageButtonsAreSetForSkinZeroAtStart) {
    MenuFixture f;
    f.loadMenu();
    // Normal Ball: owned and selected, so neither button shows.
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Select"));
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Buy"));
}

// The saved values are put into the preferences before the menu loads. The skin is a zero-based
// index into the list, while the swiper's currentPage counts from 1.
struct ButtonCase {
    const char* label;
    std::map<std::string, int> saved;
    int skin;
    bool selectShown, buyShown;
    const char* price;  // the buy label afterwards
};

TEST(WorkshopCatalogue, ButtonsFollowOwnershipSelectionAndPrice) {
    const ButtonCase cases[] = {
        {"owned and selected", {{"selectedBall", 4}}, 4, false, false, "-"},
        {"owned, another selected", {{"selectedBall", 4}}, 5, true, false, "-"},
        {"not owned, sold for coins", {}, 3, false, true, "1000"},
        {"bought earlier", {{"Nerd Ball", 1}}, 2, true, false, "-"},
        {"a value never written", {{"Angry Ball", 7}}, 1, true, true, "-"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.label);
        MenuFixture f(c.saved);
        f.loadMenu();
        // A starting state the operation must change (or, for the odd value, keep).
        f.find("Canvas/ChangeBall/Select")->setActive(true);
        f.find("Canvas/ChangeBall/Buy")->setActive(true);
        // The dash marks a label nobody has written to. A case expecting "-" therefore proves that
        // the price is filled in only when the skin is for sale, as with skin 3 and its 1000.
        f.get<eng::Text>("Canvas/ChangeBall/Buy/Price")->text = "-";
        // Called directly, without a swipe, so the outcome depends on the skin and the saved
        // values alone. A saved 7 counts neither as owned nor as unowned, so both buttons stay as
        // they were set above.
        f.get<PageSwiper>("Canvas/ChangeBall/Pages")->setBuyAndSelectButton(c.skin);
        EXPECT_EQ(f.shown("Canvas/ChangeBall/Select"), c.selectShown);
        EXPECT_EQ(f.shown("Canvas/ChangeBall/Buy"), c.buyShown);
        EXPECT_EQ(text(f, "Canvas/ChangeBall/Buy/Price"), c.price);
    }
}

TEST(WorkshopCatalogue, UnsoldSkinWithoutPriceShowsSelectAndSoldSkinCentresTheBuyButton) {
    MenuFixture f;
    f.loadMenu();
    auto& skins = WorkshopController::instance->ballSkins;
    // Ownership is looked up by the skin's name, so renaming it also drops the ownership it had
    // under the old one.
    skins[6].BallName = "Free Ball";  // not owned, price 0
    auto* swiper = f.get<PageSwiper>("Canvas/ChangeBall/Pages");
    swiper->setBuyAndSelectButton(6);
    EXPECT_TRUE(f.shown("Canvas/ChangeBall/Select"));
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Buy"));

    auto* buy = f.get<BuyUsingCoinButton>("Canvas/ChangeBall/Buy");
    auto* rect = f.get<eng::RectTransform>("Canvas/ChangeBall/Buy");
    // The order matters: each step changes the item type, and the last one leaves Nerd_Ball, which
    // the unknown name further down must keep.
    for (auto [index, type] : {std::pair{1, ItemType::Angry_Ball}, std::pair{3, ItemType::Punk_Ball},
                               std::pair{2, ItemType::Nerd_Ball}}) {
        // The button is moved off centre before each call, so that a reset of x to 0 can be seen
        // while y stays at -300.
        rect->anchoredPosition = {120.0f, -300.0f};
        swiper->setBuyAndSelectButton(index);
        EXPECT_EQ(buy->itemType, type) << index;
        EXPECT_EQ(rect->anchoredPosition, (eng::Vec2{0.0f, -300.0f}));
    }
    // No item type belongs to this name. The price label still follows the skin's own price, so
    // label and item type are set independently.
    skins[3].BallName = "Odd Ball";
    skins[3].CoinPrice = 42.0f;
    swiper->setBuyAndSelectButton(3);
    EXPECT_EQ(buy->itemType, ItemType::Nerd_Ball) << "an unknown name keeps the item type";
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Buy/Price"), "42");
}

TEST(WorkshopBuySkin, ExactPriceBuysUnlocksAndSelectsTheSkin) {
    // Exactly the price of the Nerd Ball, so the balance has to come out at 0 and the comparison
    // must accept equality.
    MenuFixture f({{"Coin", 500}});
    f.loadMenu();
    f.openChangeBall();
    f.swipe(-1080.0f);
    f.swipe(-1080.0f);  // page 3: Nerd Ball
    // Asserted because a click on another page would buy another skin. Two swipes lead from page 1
    // to page 3, which is skin 2.
    ASSERT_EQ(f.get<PageSwiper>("Canvas/ChangeBall/Pages")->currentPage, 3);
    EXPECT_TRUE(f.shown("Canvas/ChangeBall/Buy"));
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Buy/Price"), "500");

    // One click does the whole chain: it takes the coins, stores the ownership under the skin's
    // name, stores index 2 as the selection and copies the skin into the holder.
    f.click("Canvas/ChangeBall/Buy");
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Coins"), "0");
    EXPECT_EQ(f.saved("Coin"), 0);
    EXPECT_EQ(f.saved("Nerd Ball"), 1);
    EXPECT_EQ(f.saved("selectedBall"), 2);
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Buy"));
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Select"));
    EXPECT_EQ(text(f, "Canvas/Workshop/BallName"), "Nerd Ball");
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Nerd Ball");
    EXPECT_EQ(fileOf(ChosenBall::instance->ballSkin.BallImage), "ball2.svg");
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallSpecialCapabilities, "cap 2");
    EXPECT_EQ(ChosenBall::instance->ballSkin.CoinPrice, 0.0f) << "the holder keeps its own price";
}

TEST(WorkshopBuySkin, OneCoinShortShowsTheNoticeForASecondAndStoresNothing) {
    MenuFixture f({{"Coin", 249}});
    f.loadMenu();
    f.openChangeBall();
    f.swipe(-1080.0f);  // page 2: Angry Ball, 250
    // Taken after loading, because loading itself stores the ownership of the free skins.
    // Comparing with the starting map would fail for that reason alone.
    const auto before = f.prefs.all();
    f.click("Canvas/ChangeBall/Buy");
    EXPECT_EQ(f.prefs.all(), before);
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Coins"), "249");
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice"));
    // Hiding the button does not cut the notice short.
    f.find("Canvas/ChangeBall/Buy")->setActive(false);
    // With 60 frames to the second, 59 frames end just inside the notice's time and the two below
    // go just past it.
    f.frames(59);
    EXPECT_TRUE(f.shown("Canvas/Workshop/Notice"));
    f.frames(2);
    EXPECT_FALSE(f.shown("Canvas/Workshop/Notice"));
}

TEST(WorkshopBuySkin, AnItemTypeOutsideTheEnumerationDoesNothing) {
    // More than enough coins, so a lack of money can't be the reason that nothing is bought.
    MenuFixture f({{"Coin", 5000}});
    f.loadMenu();
    f.openChangeBall();
    auto* buy = f.get<BuyUsingCoinButton>("Canvas/ChangeBall/Buy");
    buy->itemType = static_cast<ItemType>(3);
    const auto before = f.prefs.all();
    buy->ClickBuy();
    EXPECT_EQ(f.prefs.all(), before);
    EXPECT_EQ(text(f, "Canvas/ChangeBall/Coins"), "5000");
    EXPECT_FALSE(f.shown("Canvas/Workshop/Notice"));
}

TEST(WorkshopBuySkin, LargeBalancesStayPlainDigits) {
    EXPECT_EQ(formatGeneralNumber(250.0f), "250");
    EXPECT_EQ(formatGeneralNumber(0.0f), "0");
    // Negative zero compares equal to zero but would normally print with its sign.
    EXPECT_EQ(formatGeneralNumber(-0.0f), "0");
    EXPECT_EQ(formatGeneralNumber(9999999.0f), "9999999");
    // The default stream format keeps six digits and would print 1.2e+07 here, which a coin label
    // must not show.
    EXPECT_EQ(formatGeneralNumber(12000000.0f), "12000000");
    EXPECT_EQ(formatGeneralNumber(7.5f), "7.5");

    // Both 12000250 and the 12000000 left after paying 250 are below 2^24 = 16777216, so a float
    // holds them exactly.
    MenuFixture f({{"Coin", 12000250}});
    f.loadMenu();
    f.openChangeBall();
    f.swipe(-1080.0f);  // Angry Ball, 250
    f.click("Canvas/ChangeBall/Buy");
    EXPECT_EQ(f.saved("Coin"), 12000000);
    EXPECT_EQ(f.saved("Angry Ball"), 1);
}

TEST(WorkshopSelect, SelectingAnOwnedSkinStoresItAndCopiesItIntoTheHolder) {
    MenuFixture f;
    f.loadMenu();
    f.openChangeBall();
    // Seven turns lead from page 1 to page 8. The King Ball is owned from the start, so its page
    // offers Select and not Buy.
    for (int i = 0; i < 7; ++i) f.swipe(-1080.0f);  // the last page: King Ball
    ASSERT_EQ(f.get<PageSwiper>("Canvas/ChangeBall/Pages")->currentPage, 8);
    EXPECT_TRUE(f.shown("Canvas/ChangeBall/Select"));
    f.click("Canvas/ChangeBall/Select");
    EXPECT_EQ(f.saved("selectedBall"), 7);
    EXPECT_FALSE(f.shown("Canvas/ChangeBall/Select"));
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "King Ball");
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallDescription, "about 7");
    EXPECT_EQ(fileOf(f.get<eng::Image>("Canvas/Workshop/BallPicture")->sprite), "ball7.svg");

    // Reloading the menu keeps the first holder and copies the saved selection into it again.
    ChosenBall* holder = ChosenBall::instance.get();
    // Spoils the copy on purpose: if the reload didn't copy the selection again, this name would
    // still be there.
    holder->ballSkin.BallName = "stale";
    f.loadMenu();
    EXPECT_EQ(ChosenBall::instance.get(), holder);
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "King Ball");
}

TEST(WorkshopSelect, ASavedSelectionOutsideTheListFallsBackToSkinZeroWithoutLosingIt) {
    // The list has eight skins, so the valid indices run from 0 to 7.
    MenuFixture f({{"selectedBall", 42}});
    // Has to exist before the menu loads, since the warning is written during loading.
    eng::LogCapture log;
    f.loadMenu();
    EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Normal Ball");
    // The fallback applies only to the skin in use. The stored number is left alone and not
    // overwritten with 0.
    EXPECT_EQ(f.saved("selectedBall"), 42);
    EXPECT_TRUE(log.contains("selectedBall 42", eng::LogLevel::Warning));
}
