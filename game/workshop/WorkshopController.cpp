/*
 * Runs the workshop: sells four upgrades, shows the ball skins as a row of pages and switches
 * screens. At scene start the store fills the labels and levels; from then on the coin labels are
 * the working balance, which purchases parse, reduce and write back. The upgrades share one path
 * through upgrade(), which binds an index to its fields, and a purchase ends by redrawing prices,
 * bars and button colours. For skins, the swiper's current page decides what selectBall() shows,
 * stores and copies to ChosenBall. A duplicate controller skips the setup at scene start.
 */
#include "game/workshop/WorkshopController.h"

#include <cmath>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/services/ChosenBall.h"
#include "game/services/SavedProgress.h"
#include "game/workshop/PageSwiper.h"

eng::Instance<WorkshopController> WorkshopController::instance;

ENG_REGISTER_COMPONENT(WorkshopController, [](auto& t) {
    t.field("coinText", &WorkshopController::coinText);
    t.field("speedPriceText", &WorkshopController::speedPriceText);
    t.field("magnetPriceText", &WorkshopController::magnetPriceText);
    t.field("dashPriceText", &WorkshopController::dashPriceText);
    t.field("shieldPriceText", &WorkshopController::shieldPriceText);
    t.field("speedPlusButton", &WorkshopController::speedPlusButton);
    t.field("magnetPlusButton", &WorkshopController::magnetPlusButton);
    t.field("dashPlusButton", &WorkshopController::dashPlusButton);
    t.field("shieldPlusButton", &WorkshopController::shieldPlusButton);
    t.field("notEnoughCoinText", &WorkshopController::notEnoughCoinText);
    t.field("changeBallNotEnoughCoinText", &WorkshopController::changeBallNotEnoughCoinText);
    t.field("speedPrice", &WorkshopController::speedPrice);
    t.field("magnetPrice", &WorkshopController::magnetPrice);
    t.field("dashPrice", &WorkshopController::dashPrice);
    t.field("shieldPrice", &WorkshopController::shieldPrice);
    t.field("speedLevelBar", &WorkshopController::speedLevelBar);
    t.field("magnetLevelBar", &WorkshopController::magnetLevelBar);
    t.field("dashLevelBar", &WorkshopController::dashLevelBar);
    t.field("shieldLevelBar", &WorkshopController::shieldLevelBar);
    t.field("speedPlusBar", &WorkshopController::speedPlusBar);
    t.field("magnetPlusBar", &WorkshopController::magnetPlusBar);
    t.field("dashPlusBar", &WorkshopController::dashPlusBar);
    t.field("shieldPlusBar", &WorkshopController::shieldPlusBar);
    t.field("BarLevel2", &WorkshopController::BarLevel2);
    t.field("BarLevel3", &WorkshopController::BarLevel3);
    t.field("BarLevel4", &WorkshopController::BarLevel4);
    t.field("BarLevel5", &WorkshopController::BarLevel5);
    t.field("workshop", &WorkshopController::workshop);
    t.field("mainMenu", &WorkshopController::mainMenu);
    t.field("changeBall", &WorkshopController::changeBall);
    t.field("level", &WorkshopController::level);
    t.field("background", &WorkshopController::background);
    t.field("mainMenuBackground", &WorkshopController::mainMenuBackground);
    t.field("ChangeBallCoinText", &WorkshopController::ChangeBallCoinText);
    t.field("player", &WorkshopController::player);
    t.field("playerBallName", &WorkshopController::playerBallName);
    t.field("ballSkins", &WorkshopController::ballSkins);
    t.field("ballSkinPanel", &WorkshopController::ballSkinPanel);
    t.field("PanelHolder", &WorkshopController::PanelHolder);
    t.field("pageSwiper", &WorkshopController::pageSwiper);
    t.field("buyUsingCoinButton", &WorkshopController::buyUsingCoinButton);
    t.method("buySpeed", &WorkshopController::buySpeed);
    t.method("buyMagnetDuration", &WorkshopController::buyMagnetDuration);
    t.method("buyDashDuration", &WorkshopController::buyDashDuration);
    t.method("buyShieldDuration", &WorkshopController::buyShieldDuration);
    t.method("changeBallScreen", &WorkshopController::changeBallScreen);
    t.method("backtoWorkshop", &WorkshopController::backtoWorkshop);
    t.method("backToMainMenu", &WorkshopController::backToMainMenu);
    t.method("selectBall", &WorkshopController::selectBall);
});

namespace {

constexpr int kUpgradeCount = 4;
constexpr int kMaxLevel = SavedProgress::kMaxUpgradeLevel;

void show(const eng::ObjectHandle& object, bool shown) {
    if (auto* o = object.get()) o->setActive(shown);
}

}  // namespace

// One row of the upgrade table: the fields and key that belong to one upgrade.
struct WorkshopController::Upgrade {
    const char* key;
    const char* label;  // for log lines
    // A reference into the controller, like the fields after it, so raising u.level raises the
    // member itself.
    int& level;
    std::vector<int>& prices;
    eng::Ref<eng::Text>& priceText;
    std::vector<eng::Ref<eng::Image>>& levelBar;
    eng::Ref<eng::Image>& plusBar;
    eng::ObjectHandle& plusButton;
};

// The index order is speed, magnet, dash, shield, and any number other than 0 to 2 means shield.
// The braces fill the struct by position, so they must follow the order of its declarations.
WorkshopController::Upgrade WorkshopController::upgrade(int which) {
    switch (which) {
        case 0:
            return {SavedProgress::kSpeedLevel, "speed", speedLevel, speedPrice, speedPriceText,
                    speedLevelBar, speedPlusBar, speedPlusButton};
        case 1:
            return {SavedProgress::kMagnetLevel, "magnet", magnetLevel, magnetPrice,
                    magnetPriceText, magnetLevelBar, magnetPlusBar, magnetPlusButton};
        case 2:
            return {SavedProgress::kDashLevel, "dash", dashLevel, dashPrice, dashPriceText,
                    dashLevelBar, dashPlusBar, dashPlusButton};
        default:
            return {SavedProgress::kShieldLevel, "shield", shieldLevel, shieldPrice,
                    shieldPriceText, shieldLevelBar, shieldPlusBar, shieldPlusButton};
    }
}

int WorkshopController::upgradeLevels(int which) const {
    switch (which) {
        case 0:
            return speedLevel;
        case 1:
            return magnetLevel;
        case 2:
            return dashLevel;
        default:
            return shieldLevel;
    }
}

void WorkshopController::onCreate() { instance.claim(this); }

void WorkshopController::onSceneStart() {
    // A controller that lost the claim leaves the store, the labels and ChosenBall alone.
    if (instance.get() != this) return;
    SavedProgress progress(world());
    // The label has to be filled before setPriceAndBarLevel(), whose last step reads the balance
    // from it.
    setCoinLabel(coinText);
    speedLevel = progress.read(SavedProgress::kSpeedLevel, SavedProgress::kDefaultUpgradeLevel);
    magnetLevel = progress.read(SavedProgress::kMagnetLevel, SavedProgress::kDefaultUpgradeLevel);
    dashLevel = progress.read(SavedProgress::kDashLevel, SavedProgress::kDefaultUpgradeLevel);
    shieldLevel = progress.read(SavedProgress::kShieldLevel, SavedProgress::kDefaultUpgradeLevel);
    for (int i = 0; i < kUpgradeCount; ++i) {
        const Upgrade u = upgrade(i);
        if (u.level < 1 || u.level > kMaxLevel) {
            eng::logWarning(std::string("WorkshopController: saved ") + u.key + " " +
                            std::to_string(u.level) + " is outside 1 to 5; it cannot be raised");
        }
    }
    setCoinLabel(ChangeBallCoinText);
    // Must come before setBallSkinPanel(), which sets the buttons for skin 0 from its ownership
    // key: on a new store a starting skin would still read as not owned.
    progress.markStartingSkinsOwned();
    setPriceAndBarLevel();
    setBallSkinPanel();
    showBall = savedSelection();
    if (const BallSkin* skin = skinAt(showBall); skin && ChosenBall::instance) {
        ChosenBall::instance->copySelection(*skin);
    }
}

void WorkshopController::setCoinLabel(const eng::Ref<eng::Text>& label) {
    if (!label) return;
    label->text = std::to_string(SavedProgress(world()).coins());
}

// The bounds check for skin indexes. The sign is tested before the cast, because a negative index
// would become a huge size_t. The pointer leads into ballSkins and holds only until that vector
// changes.
const BallSkin* WorkshopController::skinAt(int index) const {
    if (index < 0 || index >= static_cast<int>(ballSkins.size())) return nullptr;
    return &ballSkins[static_cast<size_t>(index)];
}

int WorkshopController::savedSelection() const {
    const int index = SavedProgress(world()).selectedBall();
    // An index with no skin falls back to 0, and the store keeps its value: with three skins, a
    // saved 7 gives 0. With an empty catalogue the index comes back unreported, and callers then
    // get nullptr from skinAt().
    if (skinAt(index) || ballSkins.empty()) return index;
    eng::logWarning("WorkshopController: saved selectedBall " + std::to_string(index) +
                    " names no skin; showing skin 0");
    return 0;
}

// -------------------------------------------------------------------------------------------
// Upgrades

void WorkshopController::setPriceAndBarLevel() {
    for (int i = 0; i < kUpgradeCount; ++i) {
        Upgrade u = upgrade(i);
        if (!u.priceText) continue;
        // prices[n - 1] is the cost of going from level n to n + 1, so level 2 shows prices[1].
        // Outside 1 to 5 the label keeps its text.
        if (u.level >= 1 && u.level <= kMaxLevel - 1) {
            const size_t entry = static_cast<size_t>(u.level - 1);
            if (entry < u.prices.size()) {
                u.priceText->text = std::to_string(u.prices[entry]);
            } else {
                eng::logWarning(std::string("WorkshopController: no ") + u.label +
                                " price for level " + std::to_string(u.level + 1));
            }
        } else if (u.level == kMaxLevel) {
            u.priceText->text = "0";
        }
    }
    // One sprite for each level from 2 to kMaxLevel, found at level - 2; a higher maximum needs
    // another entry here.
    const eng::SpriteRef* barSprites[] = {&BarLevel2, &BarLevel3, &BarLevel4, &BarLevel5};
    for (int i = 0; i < kUpgradeCount; ++i) {
        Upgrade u = upgrade(i);
        // Fills the bar from its second segment: at level 3, levelBar[1] gets BarLevel2 and
        // levelBar[2] gets BarLevel3. The cap keeps a saved level above 5 from running past
        // barSprites.
        for (int l = 2; l <= u.level && l <= kMaxLevel; ++l) {
            const size_t entry = static_cast<size_t>(l - 1);
            if (entry < u.levelBar.size() && u.levelBar[entry]) {
                u.levelBar[entry]->sprite = *barSprites[l - 2];
            }
            if (l == kMaxLevel && u.plusBar) u.plusBar->sceneObject().setActive(false);
        }
    }
    showAffordable();
}

void WorkshopController::showAffordable() {
    int coins = 0;
    if (!coinText || !SavedProgress::parseCoinLabel(coinText->text, coins)) return;
    // Taken before the loop, which fills the list. The colours are recorded once, so later calls
    // restore the originals and not a tint from an earlier call.
    const bool first = plusColors_.empty();
    for (int i = 0; i < kUpgradeCount; ++i) {
        Upgrade u = upgrade(i);
        eng::SceneObject* button = u.plusButton.get();
        auto* image = button ? button->getComponent<eng::Image>() : nullptr;
        // White stands in for a missing image, so that entry i of the list stays with upgrade i.
        if (first) plusColors_.push_back(image ? image->color : eng::Color::white());
        if (!image || !u.priceText) continue;
        int price = 0;
        // A price that cannot be read counts as affordable and keeps the button's own colour; so
        // does a price equal to the balance.
        const bool affordable =
            !SavedProgress::parseCoinLabel(u.priceText->text, price) || coins >= price;
        const eng::Color own = plusColors_[static_cast<size_t>(i)];
        // Out of reach: a dull grey-blue of the same opacity.
        image->color = affordable ? own : eng::Color{0.52f, 0.55f, 0.68f, own.a};
    }
}

// Reads both amounts from the labels: 250 coins, a price of 100 and level 2 give a shown and
// stored balance of 150 and a stored level of 3.
void WorkshopController::buyUpgrade(int which) {
    Upgrade u = upgrade(which);
    int coins = 0;
    int price = 0;
    if (!coinText || !u.priceText) {
        eng::logWarning(std::string("WorkshopController: the ") + u.label +
                        " purchase has no coin or price label");
        return;
    }
    if (!SavedProgress::parseCoinLabel(coinText->text, coins) ||
        !SavedProgress::parseCoinLabel(u.priceText->text, price)) {
        eng::logWarning(std::string("WorkshopController: coin label '") + coinText->text +
                        "' or " + u.label + " price '" + u.priceText->text +
                        "' is not a whole number; nothing bought");
        setPriceAndBarLevel();
        return;
    }
    if (coins < price) {
        startRoutine(notEnoughCoinTextAppear());
    } else {
        coinText->text = std::to_string(coins - price);
        SavedProgress progress(world());
        // This parses the label, so the new text has to be in place first.
        progress.storeCoinLabel(coinText->text);
        // At the top level the price label reads 0, so a press passes the test above, takes
        // nothing and leaves the level as it is.
        if (u.level <= kMaxLevel - 1) {
            u.level += 1;
            progress.setUpgradeLevel(u.key, u.level);
        }
        if (u.level == kMaxLevel) show(u.plusButton, false);
    }
    setPriceAndBarLevel();
}

void WorkshopController::buySpeed() { buyUpgrade(0); }
void WorkshopController::buyMagnetDuration() { buyUpgrade(1); }
void WorkshopController::buyDashDuration() { buyUpgrade(2); }
void WorkshopController::buyShieldDuration() { buyUpgrade(3); }

eng::Routine WorkshopController::notEnoughCoinTextAppear() {
    // Each press runs its own notice to the end; none cancels another.
    const eng::SceneObject* ballScreen = changeBall.get();
    // Chosen once and kept over the wait, so the notice that was shown is the one hidden, even if
    // the player changes screens within that second.
    const eng::ObjectHandle notice =
        ballScreen && ballScreen->activeInHierarchy() && changeBallNotEnoughCoinText.get()
            ? changeBallNotEnoughCoinText
            : notEnoughCoinText;
    show(notice, true);
    co_await eng::waitSeconds(1.0f);
    show(notice, false);
}

// -------------------------------------------------------------------------------------------
// Screens

void WorkshopController::changeBallScreen() {
    show(workshop, false);
    show(changeBall, true);
    // Each screen has its own coin label. An upgrade bought in the workshop changes only the other
    // label and the store, so this one is read again.
    setCoinLabel(ChangeBallCoinText);
}

void WorkshopController::backtoWorkshop() {
    show(workshop, true);
    show(changeBall, false);
    // Coins spent on a skin have reached the store but not this label. showAffordable() takes the
    // balance from the label, so it has to follow.
    setCoinLabel(coinText);
    showAffordable();
    showSelectedBall(savedSelection());
}

void WorkshopController::backToMainMenu() {
    show(workshop, false);
    show(mainMenu, true);
    show(level, false);
    if (background) background->sprite = mainMenuBackground;
}

void WorkshopController::showSelectedBall(int index) {
    const BallSkin* skin = skinAt(index);
    if (!skin) return;
    if (playerBallName) playerBallName->text = skin->BallName;
    if (player) player->sprite = skin->BallImage;
}

// -------------------------------------------------------------------------------------------
// Skins

float WorkshopController::GetScale(int width, int height, eng::Vec2 scalerReferenceResolution,
                                   float scalerMatchWidthOrHeight) {
    // Blends the width and height ratios by exponent: a match of 0 uses the width alone, 1 the
    // height alone. At twice the reference width and exactly the reference height, a match of 0.5
    // gives 1.41 * 1.
    const float w = std::pow(static_cast<float>(width) / scalerReferenceResolution.x,
                             1.0f - scalerMatchWidthOrHeight);
    const float h = std::pow(static_cast<float>(height) / scalerReferenceResolution.y,
                             scalerMatchWidthOrHeight);
    return w * h;
}

float WorkshopController::pageScale(int width, int height) const {
    // The holder's actual scale comes first. The formula serves when there is no holder with a
    // RectTransform, and its match of 0 makes it go by width alone.
    if (eng::SceneObject* holder = PanelHolder.get();
        holder && holder->getComponent<eng::RectTransform>()) {
        return eng::RectTransform::scaleOf(*holder);
    }
    return GetScale(width, height, {kPageReferenceWidth, kPageReferenceHeight}, 0.0f);
}

void WorkshopController::setBallSkinPanel() {
    eng::SceneObject* holder = PanelHolder.get();
    if (!holder || !ballSkinPanel) {
        eng::logWarning("WorkshopController: no page template or page holder; no skin pages");
    } else {
        for (size_t k = 0; k < ballSkins.size(); ++k) {
            const BallSkin& skin = ballSkins[k];
            eng::SceneObject* page = eng::instantiate(world(), ballSkinPanel, holder);
            if (!page) continue;
            std::vector<eng::Text*> texts;
            page->getComponentsInChildren<eng::Text>(texts, true);
            std::vector<eng::Image*> images;
            page->getComponentsInChildren<eng::Image>(images, true);
            if (texts.size() < 3 || images.empty()) {
                eng::logWarning("WorkshopController: the page template needs three text labels "
                                "and an image");
            }
            // Labels are told apart by their order in the template: name, capabilities,
            // description. A template with fewer is filled as far as it goes.
            if (texts.size() > 0) texts[0]->text = skin.BallName;
            if (!images.empty()) images[0]->sprite = skin.BallImage;
            if (texts.size() > 1) texts[1]->text = skin.BallSpecialCapabilities;
            if (texts.size() > 2) texts[2]->text = skin.BallDescription;
            pages_.push_back(page->handle());
        }
        placeSkinPages();
    }
    if (pageSwiper) pageSwiper->setBuyAndSelectButton(0);
}

void WorkshopController::placeSkinPages() {
    const eng::Screen fallback;
    const auto* screen = world().service<eng::Screen>();
    const int w = screen ? screen->width : fallback.width;
    const int h = screen ? screen->height : fallback.height;
    const float s = pageScale(w, h);
    pagesWidth_ = w;
    pagesScale_ = s;
    for (size_t k = 0; k < pages_.size(); ++k) {
        eng::SceneObject* page = pages_[k].get();
        auto* rect = page ? page->getComponent<eng::RectTransform>() : nullptr;
        if (!rect) continue;
        // One screen width in pixels per page, whatever the canvas's scale.
        const int offset = static_cast<int>(k) * w;
        // Dividing by the scale turns pixels into anchored units: k = 2 at a width of 1080 and a
        // scale of 1.5 gives 2160 / 1.5 = 1440. The swiper moves by the same screen width, so one
        // turn brings in the neighbouring page.
        rect->anchoredPosition = {static_cast<float>(offset) / s, 0.0f};
    }
}

void WorkshopController::onFrame() {
    if (pages_.empty()) return;
    const auto* screen = world().service<eng::Screen>();
    if (!screen) return;
    // Exact comparison of the scale works because the stored one came from the same calculation. A
    // new height matters only when it changes the scale.
    if (screen->width == pagesWidth_ && pageScale(screen->width, screen->height) == pagesScale_) {
        return;
    }
    placeSkinPages();
    if (pageSwiper) pageSwiper->restOnCurrentPage();
}

void WorkshopController::selectBall() {
    if (!pageSwiper) return;
    const int i = pageSwiper->currentPage - 1;
    const BallSkin* skin = skinAt(i);
    if (!skin) {
        eng::logWarning("WorkshopController: page " + std::to_string(pageSwiper->currentPage) +
                        " shows no skin");
        return;
    }
    showSelectedBall(i);
    // The store keeps the choice for later starts, while ChosenBall carries it into the run.
    SavedProgress(world()).setSelectedBall(i);
    if (ChosenBall::instance) ChosenBall::instance->copySelection(*skin);
    show(pageSwiper->SelectBallButton, false);
}

// Ownership is stored first. selectBall() then goes by the page on show and not by ballName, so
// callers must pass the skin of the current page.
void WorkshopController::unlockBallSkin(std::string ballName) {
    SavedProgress(world()).setSkinOwned(ballName);
    show(buyUsingCoinButton, false);
    selectBall();
}
