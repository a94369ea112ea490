#pragma once
// The menu scene's workshop: switches between the main menu, workshop and change-ball screens,
// sells the four upgrades (speed and the three power-up durations, levels 1 to 5) and keeps their
// price labels, level bars and plus buttons in step, shows the not-enough-coins notice, and owns
// the skin catalogue: it builds one page per skin, unlocks bought skins and selects skins.
//
// The coin labels are the working copy of the balance while the menu is shown: purchases take
// the price off the label and then store the number the label holds.
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "game/services/BallSkin.h"

namespace eng {
class Image;
class SpriteRenderer;
class Text;
}  // namespace eng
class PageSwiper;

class WorkshopController : public eng::Component {
public:
    static eng::Instance<WorkshopController> instance;

    // Coins and prices.
    eng::Ref<eng::Text> coinText;
    eng::Ref<eng::Text> speedPriceText;
    eng::Ref<eng::Text> magnetPriceText;
    eng::Ref<eng::Text> dashPriceText;
    eng::Ref<eng::Text> shieldPriceText;
    eng::ObjectHandle speedPlusButton;
    eng::ObjectHandle magnetPlusButton;
    eng::ObjectHandle dashPlusButton;
    eng::ObjectHandle shieldPlusButton;
    eng::ObjectHandle notEnoughCoinText;
    // The same notice on the change-ball screen, shown instead while that screen is up, so a
    // purchase refused there is answered where it was pressed.
    eng::ObjectHandle changeBallNotEnoughCoinText;
    // Entry i is the price of going from level i + 1 to level i + 2.
    std::vector<int> speedPrice;
    std::vector<int> magnetPrice;
    std::vector<int> dashPrice;
    std::vector<int> shieldPrice;

    // Level bars: entry L - 1 is the segment of level L.
    std::vector<eng::Ref<eng::Image>> speedLevelBar;
    std::vector<eng::Ref<eng::Image>> magnetLevelBar;
    std::vector<eng::Ref<eng::Image>> dashLevelBar;
    std::vector<eng::Ref<eng::Image>> shieldLevelBar;
    eng::Ref<eng::Image> speedPlusBar;
    eng::Ref<eng::Image> magnetPlusBar;
    eng::Ref<eng::Image> dashPlusBar;
    eng::Ref<eng::Image> shieldPlusBar;
    eng::SpriteRef BarLevel2;
    eng::SpriteRef BarLevel3;
    eng::SpriteRef BarLevel4;
    eng::SpriteRef BarLevel5;

    // Screens.
    eng::ObjectHandle workshop;
    eng::ObjectHandle mainMenu;
    eng::ObjectHandle changeBall;
    eng::ObjectHandle level;
    eng::Ref<eng::SpriteRenderer> background;
    eng::SpriteRef mainMenuBackground;
    eng::Ref<eng::Text> ChangeBallCoinText;
    eng::Ref<eng::Image> player;
    eng::Ref<eng::Text> playerBallName;

    // The skin catalogue.
    std::vector<BallSkin> ballSkins;
    eng::TemplateRef ballSkinPanel;  // page template, one copy per skin
    eng::ObjectHandle PanelHolder;
    eng::Ref<PageSwiper> pageSwiper;
    eng::ObjectHandle buyUsingCoinButton;

    void onCreate() override;
    void onSceneStart() override;
    // Places the catalogue's pages again when the window changes size.
    void onFrame() override;

    // Upgrades.
    void buySpeed();
    void buyMagnetDuration();
    void buyDashDuration();
    void buyShieldDuration();
    // Shows the notice for one second (on the screen that is up). Start it on this controller.
    eng::Routine notEnoughCoinTextAppear();

    // Screen switches.
    void changeBallScreen();
    void backtoWorkshop();
    void backToMainMenu();

    // Skins.
    void setBallSkinPanel();
    static float GetScale(int width, int height, eng::Vec2 scalerReferenceResolution,
                          float scalerMatchWidthOrHeight);
    void selectBall();
    void unlockBallSkin(std::string ballName);

    // The skin at an index, or nullptr outside the list.
    const BallSkin* skinAt(int index) const;
    // Read-only views of the private state, for tools and tests.
    int upgradeLevels(int which) const;  // 0 speed, 1 magnet, 2 dash, 3 shield
    int shownBall() const { return showBall; }

    // The reference resolution the catalogue's pages are spaced for.
    static constexpr float kPageReferenceWidth = 1480.0f;
    static constexpr float kPageReferenceHeight = 720.0f;

private:
    struct Upgrade;
    Upgrade upgrade(int which);
    void buyUpgrade(int which);
    void setPriceAndBarLevel();
    // "selectedBall", or 0 (with a warning) when it names no skin of the list.
    int savedSelection() const;
    void showSelectedBall(int index);
    void setCoinLabel(const eng::Ref<eng::Text>& label);
    // Greys the plus buttons whose price the coin label does not cover (they still answer a
    // press with the notice) and gives the others back their own colour.
    void showAffordable();
    // Pixels per canvas unit of the catalogue: its canvas's scale, or the reference width's.
    float pageScale(int width, int height) const;
    // Puts page k at k screen widths from page 0, for the screen as it is now.
    void placeSkinPages();

    std::vector<eng::ObjectHandle> pages_;
    std::vector<eng::Color> plusColors_;  // each plus button's own colour, taken at first
    int pagesWidth_ = 0;       // screen width the pages were placed for
    float pagesScale_ = 0.0f;  // and the canvas scale

    int speedLevel = 1;
    int magnetLevel = 1;
    int dashLevel = 1;
    int shieldLevel = 1;
    int showBall = 0;
};
