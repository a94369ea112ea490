// Every screen of the real game at six window shapes, from a tall phone to a landscape monitor:
// the main menu, the level map, the workshop, the change-ball screen, settings, the questions,
// the loading screen, and in a level the defeat screen, the advert and the win screen. On each
// screen every button that shows must lie whole on the screen with nothing drawn over its
// middle, and the buttons are tapped through the screen, as a player would, to see that each
// does its job.
//
// DS_SHAPE_SHOTS=DIR writes a PNG of every screen at every shape into DIR, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/run/GameControl.h"
#include "game/workshop/PageSwiper.h"
#include "support/scene_lookup.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    int w, h;
};

std::string nameOf(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

class Finger : public eng::InputBackend {
public:
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override {
        out = next;
        next.keysPressed = 0;
    }
};

bool isWithin(const eng::SceneObject* o, const eng::SceneObject* ancestor) {
    for (; o; o = o->parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

class Player {
public:
    Player(const fs::path& dir, Shape shape, std::optional<int> scene = {}) : shape_(shape) {
        app::Options o;
        o.scene = scene;
        o.headless = true;
        o.dataDir = dir.string();
        o.frames = 1000000;
        o.seed = 5;
        o.screenWidth = shape.w;
        o.screenHeight = shape.h;
        o.adsMode = "instant";
        if (const char* shots = std::getenv("DS_SHAPE_SHOTS")) {
            shotDir_ = shots;
            fs::create_directories(shotDir_);
            o.screenshotFile = (shotDir_ / "last.png").string();  // turns offscreen drawing on
        }
        app_ = std::make_unique<app::App>(o);
    }

    bool start() {
        std::string error;
        if (!app_->start(error)) {
            ADD_FAILURE() << error;
            return false;
        }
        app_->engine().input().setBackend(&finger_);
        return true;
    }

    eng::World& world() { return app_->engine().world(); }
    eng::Engine& engine() { return app_->engine(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step();
    }
    bool frameUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }
    bool shown(const std::string& path) { return testsupport::isShown(world(), path); }

    // Whether the middle of the object is on screen and a tap there reaches it.
    ::testing::AssertionResult reachable(eng::SceneObject* o) {
        auto* rect = o->getComponent<eng::RectTransform>();
        if (!rect) return ::testing::AssertionFailure() << o->path() << " has no rect";
        const eng::Rect r = rect->screenRect();
        const float slack = 1.0f;
        if (r.x < -slack || r.y < -slack || r.max().x > shape_.w + slack ||
            r.max().y > shape_.h + slack) {
            return ::testing::AssertionFailure()
                   << o->path() << " is not whole on the screen: " << r.x << "," << r.y << " "
                   << r.width << "x" << r.height;
        }
        eng::SceneObject* hit = engine().ui().raycast(r.center());
        if (!isWithin(hit, o)) {
            return ::testing::AssertionFailure()
                   << o->path() << " is covered by " << (hit ? hit->path() : "nothing");
        }
        return ::testing::AssertionSuccess();
    }

    // Every button of the screen at `root` that shows is whole on the screen and uncovered;
    // returns how many there are.
    int checkScreen(const std::string& screen, const std::string& root) {
        shot(screen);
        eng::SceneObject* top = testsupport::findObject(world(), root);
        EXPECT_TRUE(top && top->activeInHierarchy()) << root << " does not show";
        if (!top) return 0;
        int count = 0;
        for (eng::Button* b : world().findAll<eng::Button>()) {
            if (!b->sceneObject().activeInHierarchy() || !isWithin(&b->sceneObject(), top)) continue;
            ++count;
            EXPECT_TRUE(reachable(&b->sceneObject())) << "on " << screen << " at " << nameOf(shape_);
        }
        return count;
    }

    void shot(const std::string& screen) {
        if (shotDir_.empty()) return;
        engine().render();  // a headless run draws only its last frame by itself
        std::string error;
        const fs::path file = shotDir_ / (nameOf(shape_) + "-" + screen + ".png");
        EXPECT_TRUE(engine().saveScreenshot(file.string(), error)) << error;
    }

    // Taps the middle of a UI element after checking that it can be reached there.
    void tap(const std::string& path) {
        eng::SceneObject* o = testsupport::findObject(world(), path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not shown";
        ASSERT_TRUE(reachable(o)) << "at " << nameOf(shape_);
        tapAt(o->getComponent<eng::RectTransform>()->screenRect().center());
    }
    void tapAt(eng::Vec2 at) {
        finger_.next.touches = 1;
        finger_.next.pointer = at;
        frames(1);
        finger_.next.touches = 0;
        frames(2);
    }
    // The window takes a new size (headless: the offscreen screen's size).
    void resize(Shape to) {
        shape_ = to;
        engine().screen().setSize(to.w, to.h);
    }
    // Space, as a keyboard would press it.
    void pressConfirm() {
        finger_.next.pressKey(eng::Key::Space);
        frames(2);
    }
    // Whether the button a confirm key would press now is the one at path.
    ::testing::AssertionResult mainIs(const std::string& path) {
        eng::Button* b = engine().ui().mainButton();
        eng::SceneObject* want = world().find(path);
        if (b && &b->sceneObject() == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the main button is "
                                             << (b ? b->sceneObject().path() : "none") << ", not " << path;
    }
    void pressBack() {
        finger_.next.pressKey(eng::Key::Escape);
        frames(2);
    }

    // Whether the object shows on the screen: active, whole on it, and nothing drawn over its
    // middle (a tap there lands on it or on what lies beneath it).
    ::testing::AssertionResult visible(const std::string& path) {
        eng::SceneObject* o = world().find(path);
        if (!o || !o->activeInHierarchy()) return ::testing::AssertionFailure() << path << " is hidden";
        auto* rect = o->getComponent<eng::RectTransform>();
        if (!rect) return ::testing::AssertionFailure() << path << " has no rect";
        const eng::Rect r = rect->screenRect();
        if (r.x < -1 || r.y < -1 || r.max().x > shape_.w + 1 || r.max().y > shape_.h + 1) {
            return ::testing::AssertionFailure() << path << " is not whole on the screen: " << r.x
                                                 << "," << r.y << " " << r.width << "x" << r.height;
        }
        eng::SceneObject* hit = engine().ui().raycast(r.center());
        if (hit && !isWithin(hit, o) && !isWithin(o, hit)) {
            return ::testing::AssertionFailure() << path << " is covered by " << hit->path();
        }
        return ::testing::AssertionSuccess();
    }

private:
    Shape shape_;
    std::unique_ptr<app::App> app_;
    Finger finger_;
    fs::path shotDir_;
};

class MenuShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override { eng::setLogToStderr(false); }
    void TearDown() override { eng::setLogToStderr(true); }
    testsupport::ScratchDir scratch_{"ds-menu-shapes"};
};

constexpr int kFadeFrames = 70;

TEST_P(MenuShapes, EveryMenuScreenIsWholeAndEveryButtonWorks) {
    Player p(scratch_.path(), GetParam());
    ASSERT_TRUE(p.start());
    p.frames(kFadeFrames);
    ASSERT_EQ(p.world().sceneName(), "Menu");

    // Main menu.
    EXPECT_GE(p.checkScreen("main", "Canvas/Main Menu"), 4);
    EXPECT_TRUE(p.visible("Canvas/Main Menu/Coins"));
    EXPECT_TRUE(p.mainIs("Canvas/Main Menu/Play"));

    // Settings: a switch turns the music off and on; Done closes.
    p.tap("Canvas/Main Menu/Settings");
    ASSERT_TRUE(p.shown("Canvas/Settings"));
    p.checkScreen("settings", "Canvas/Settings");
    p.tap("Canvas/Settings/Card/Music/Switch");
    EXPECT_TRUE(p.shown("Canvas/Settings/Card/Music/Switch/Off"));
    p.tap("Canvas/Settings/Card/Music/Switch");
    EXPECT_FALSE(p.shown("Canvas/Settings/Card/Music/Switch/Off"));
    EXPECT_TRUE(p.mainIs("Canvas/Settings/Card/Close"));
    p.pressConfirm();  // Done, from the keyboard
    EXPECT_FALSE(p.shown("Canvas/Settings"));

    // The reset question: Keep leaves it.
    p.tap("Canvas/Main Menu/Reset");
    ASSERT_TRUE(p.shown("Canvas/Reset Confirm"));
    p.checkScreen("reset-question", "Canvas/Reset Confirm");
    EXPECT_TRUE(p.mainIs("Canvas/Reset Confirm/Card/No")) << "a key keeps the progress";
    p.tap("Canvas/Reset Confirm/Card/No");
    EXPECT_FALSE(p.shown("Canvas/Reset Confirm"));

    // The quit question, from the back key: Stay leaves it.
    p.pressBack();
    ASSERT_TRUE(p.shown("Canvas/Quit Confirm"));
    p.checkScreen("quit-question", "Canvas/Quit Confirm");
    p.tap("Canvas/Quit Confirm/Card/No");
    EXPECT_FALSE(p.shown("Canvas/Quit Confirm"));

    // The level map: the arrows turn the pages, a locked level answers a tap, Back returns.
    p.tap("Canvas/Main Menu/Level Map");
    ASSERT_TRUE(p.shown("Canvas/Level Map"));
    p.checkScreen("map-1", "Canvas/Level Map");
    EXPECT_TRUE(p.mainIs("Canvas/Level Map/Level 1/Button")) << "the level to play next";
    // A locked level shows its number and answers a tap with what opens it.
    EXPECT_TRUE(p.visible("Canvas/Level Map/Level 5/Locked/Number"));
    EXPECT_EQ(testsupport::textAt(p.world(), "Canvas/Level Map/Level 5/Locked/Number"), "5");
    EXPECT_FALSE(p.shown("Canvas/Level Map/Level 1/Locked")) << "level 1 is open";
    const std::string hintBefore = testsupport::textAt(p.world(), "Canvas/Level Map/Hint");
    p.tap("Canvas/Level Map/Level 5/Locked");
    EXPECT_NE(testsupport::textAt(p.world(), "Canvas/Level Map/Hint"), hintBefore);
    EXPECT_NE(testsupport::textAt(p.world(), "Canvas/Level Map/Hint").find("Level 5 is locked"),
              std::string::npos);
    EXPECT_TRUE(p.visible("Canvas/Level Map/Hint"));
    EXPECT_EQ(p.world().sceneName(), "Menu");
    p.tap("Canvas/Level Map/Next");
    EXPECT_TRUE(p.shown("Canvas/Level Map/Page 2"));
    p.checkScreen("map-2", "Canvas/Level Map");
    p.tap("Canvas/Level Map/Previous");
    EXPECT_TRUE(p.shown("Canvas/Level Map/Page 1"));
    p.tap("Canvas/Level Map/Back");
    EXPECT_TRUE(p.shown("Canvas/Main Menu"));

    // The workshop: a "+" without the coins shows the notice on this screen.
    p.tap("Canvas/Main Menu/Workshop");
    ASSERT_TRUE(p.shown("Canvas/Workshop"));
    p.checkScreen("workshop", "Canvas/Workshop");
    EXPECT_TRUE(p.mainIs("Canvas/Workshop/Ball Card/Change Ball"));
    // With no coins every "+" is greyed, unlike the green it has when affordable.
    for (const char* row : {"Steering", "Magnet time", "Dash time", "Shield time"}) {
        auto* plus = testsupport::findObject(p.world(), std::string("Canvas/Workshop/") + row + "/Plus");
        ASSERT_NE(plus, nullptr);
        const eng::Color c = plus->getComponent<eng::Image>()->color;
        EXPECT_LT(c.g - c.b, 0.1f) << row << " does not look out of reach";
    }
    p.tap("Canvas/Workshop/Steering/Plus");
    EXPECT_TRUE(p.visible("Canvas/Workshop/Not Enough Coins"));
    p.shot("workshop-notice");
    p.frames(70);

    // The change-ball screen: the arrows turn the pages and hide at the ends; Buy without the
    // coins shows the notice where it was pressed; Select puts a ball in use.
    p.tap("Canvas/Workshop/Ball Card/Change Ball");
    ASSERT_TRUE(p.shown("Change Ball"));
    p.frames(2);
    p.checkScreen("ball-1", "Change Ball");
    auto* swiper = testsupport::findObject(p.world(), "Change Ball/Pages")->getComponent<PageSwiper>();
    ASSERT_NE(swiper, nullptr);
    EXPECT_FALSE(p.shown("Change Ball/Previous")) << "no page before the first";
    p.tap("Change Ball/Next");
    p.frames(40);
    EXPECT_EQ(swiper->currentPage, 2);
    p.checkScreen("ball-2", "Change Ball");
    EXPECT_TRUE(p.mainIs("Change Ball/Buy"));
    p.tap("Change Ball/Buy");
    EXPECT_TRUE(p.visible("Change Ball/Not Enough Coins"));
    p.shot("ball-notice");
    p.frames(70);
    EXPECT_FALSE(p.shown("Change Ball/Not Enough Coins"));
    for (int page = 3; page <= 5; ++page) {
        p.tap("Change Ball/Next");
        p.frames(40);
    }
    EXPECT_EQ(swiper->currentPage, 5);  // Devil Ball, owned from the start
    EXPECT_TRUE(p.mainIs("Change Ball/Select"));
    p.tap("Change Ball/Select");
    EXPECT_TRUE(p.shown("Change Ball/In Use"));
    EXPECT_FALSE(p.shown("Change Ball/Select"));
    for (int page = 6; page <= 8; ++page) {
        p.tap("Change Ball/Next");
        p.frames(40);
    }
    EXPECT_EQ(swiper->currentPage, 8);
    EXPECT_FALSE(p.shown("Change Ball/Next")) << "no page after the last";
    p.checkScreen("ball-8", "Change Ball");
    p.tap("Change Ball/Previous");
    p.frames(40);
    EXPECT_EQ(swiper->currentPage, 7);
    p.tap("Change Ball/Back");
    EXPECT_TRUE(p.shown("Canvas/Workshop"));
    EXPECT_EQ(testsupport::textAt(p.world(), "Canvas/Workshop/Ball Card/Ball Name"), "Devil Ball");
    p.tap("Canvas/Workshop/Back");
    EXPECT_TRUE(p.shown("Canvas/Main Menu"));

    // Play, from the keyboard: the loading screen, then Level 1.
    p.pressConfirm();
    EXPECT_TRUE(p.shown("Overlay/Loading"));
    p.shot("loading");
    ASSERT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Level 1"; }, 400));
}

TEST_P(MenuShapes, TheDefeatScreenTheAdvertAndTheWinScreenAreWholeAndWork) {
    Player p(scratch_.path(), GetParam());
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Menu"; }, 10));
    p.frames(kFadeFrames);
    p.tap("Canvas/Main Menu/Play");
    ASSERT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Level 1"; }, 400));
    p.frames(2 * kFadeFrames);

    // A death: the defeat screen with its revive button.
    ASSERT_TRUE(GameControl::instance);
    GameControl::instance->playerDead({0.0f, 0.0f});
    p.frames(2);
    ASSERT_TRUE(p.shown("Canvas/DefeatScreen"));
    EXPECT_GE(p.checkScreen("defeat", "Canvas/DefeatScreen"), 3);

    // The revive advert covers the screen, with its close button on it; watched to the end it
    // revives the ball.
    p.tap("Canvas/DefeatScreen/WatchVideo");
    eng::AdOverlay* overlay = p.engine().adOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->showing());
    const auto layout = eng::AdOverlay::layout({float(GetParam().w), float(GetParam().h)});
    EXPECT_GE(layout.closeButton.x, 0.0f);
    EXPECT_GE(layout.closeButton.y, 0.0f);
    EXPECT_LE(layout.closeButton.max().x, float(GetParam().w));
    EXPECT_LE(layout.closeButton.max().y, float(GetParam().h));
    p.shot("advert");
    ASSERT_TRUE(p.frameUntil([&] { return !overlay->showing(); }, 200));
    p.frames(2);
    EXPECT_FALSE(p.shown("Canvas/DefeatScreen")) << "the advert watched to the end revives";

    // A second death: no revive left, and no gap where its button was.
    p.frames(200);
    GameControl::instance->playerDead({0.0f, 0.0f});
    p.frames(2);
    ASSERT_TRUE(p.shown("Canvas/DefeatScreen"));
    EXPECT_FALSE(p.shown("Canvas/DefeatScreen/WatchVideo"));
    EXPECT_EQ(p.checkScreen("defeat-no-revive", "Canvas/DefeatScreen"), 2);
    const eng::Rect retry = testsupport::screenRectAt(p.world(), "Canvas/DefeatScreen/Retry");
    const eng::Rect hint = testsupport::screenRectAt(p.world(), "Canvas/DefeatScreen/Hint");
    EXPECT_LT(hint.y - retry.max().y, retry.height * 0.75f)
        << "Retry should move up into the revive button's place";

    // Retry reloads the level at once.
    p.tap("Canvas/DefeatScreen/Retry");
    p.frames(3);
    ASSERT_EQ(p.world().sceneName(), "Level 1");
    EXPECT_FALSE(p.shown("Canvas/DefeatScreen"));
    p.frames(2 * kFadeFrames);

    // The win screen: a tap anywhere moves on to Level 2 through the loading screen.
    ASSERT_TRUE(GameControl::instance);
    GameControl::instance->playerWin(0.0f, 0.0f);
    p.frames(2);
    ASSERT_TRUE(p.shown("Canvas/WinScreen"));
    EXPECT_TRUE(p.visible("Canvas/WinScreen/LevelComplete/Panel"));
    p.checkScreen("win", "Canvas/WinScreen");
    p.tapAt({GetParam().w * 0.5f, GetParam().h * 0.3f});
    ASSERT_TRUE(p.frameUntil([&] { return p.shown("Canvas/Loading"); }, 10));
    EXPECT_TRUE(p.visible("Canvas/Loading/Bar"));
    EXPECT_TRUE(p.visible("Canvas/Loading/Percent"));
    EXPECT_TRUE(p.visible("Canvas/Loading/Emblem"));
    p.shot("level-loading");
    EXPECT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Level 2"; }, 600));

    // Menu on the defeat screen leads back to the main menu.
    p.frames(2 * kFadeFrames);
    ASSERT_TRUE(GameControl::instance);
    GameControl::instance->playerDead({0.0f, 0.0f});
    p.frames(2);
    p.tap("Canvas/DefeatScreen/Menu");
    EXPECT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Menu"; }, 600));
}

// After the last level the congratulations, with the trophy and the hand that says to tap,
// are whole on the screen, and a tap leads to the menu.
TEST_P(MenuShapes, TheLastLevelsCongratulationsAreWhole) {
    Player p(scratch_.path(), GetParam(), 45);
    ASSERT_TRUE(p.start());
    p.frames(2 * kFadeFrames);
    ASSERT_EQ(p.world().sceneName(), "Level 45");
    ASSERT_TRUE(GameControl::instance);
    GameControl::instance->playerWin(0.0f, 0.0f);
    p.frames(2);
    ASSERT_TRUE(p.shown("Canvas/WinScreen/GameComplete"));
    for (const char* part : {"Panel", "Trophy", "Title", "Summary", "Coins", "Thanks", "Prompt", "Hand"}) {
        EXPECT_TRUE(p.visible(std::string("Canvas/WinScreen/GameComplete/") + part)) << part;
    }
    p.shot("game-complete");
    p.tapAt({GetParam().w * 0.5f, GetParam().h * 0.5f});
    EXPECT_TRUE(p.frameUntil([&] { return p.world().sceneName() == "Menu"; }, 600));
}

// A window resized while a screen shows is laid out again at once: the change-ball page in view
// stays centred with its buttons whole, and so do the level map and the main menu.
TEST_P(MenuShapes, AResizeLaysTheScreenOutAgainAtOnce) {
    Player p(scratch_.path(), Shape{540, 960});
    ASSERT_TRUE(p.start());
    p.frames(kFadeFrames);
    p.tap("Canvas/Main Menu/Workshop");
    p.tap("Canvas/Workshop/Ball Card/Change Ball");
    p.frames(2);
    p.tap("Change Ball/Next");
    p.tap("Change Ball/Next");
    p.frames(40);
    p.resize(GetParam());
    p.frames(1);
    p.checkScreen("resized-ball-3", "Change Ball");
    const eng::Rect card = testsupport::screenRectAt(p.world(), "Change Ball/Card");
    eng::SceneObject* pages = testsupport::findObject(p.world(), "Change Ball/Pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_GE(pages->childCount(), 3u);
    const eng::Rect page = pages->child(2)->getComponent<eng::RectTransform>()->screenRect();
    EXPECT_NEAR(page.center().x, card.center().x, 1.0f) << "the third ball's page is the one in view";
    // The turn still works on the new shape.
    p.tap("Change Ball/Previous");
    p.frames(40);
    const eng::Rect second = pages->child(1)->getComponent<eng::RectTransform>()->screenRect();
    EXPECT_NEAR(second.center().x, card.center().x, 1.0f);
    p.tap("Change Ball/Back");
    p.tap("Canvas/Workshop/Back");
    p.tap("Canvas/Main Menu/Level Map");
    p.resize(Shape{540, 960});
    p.frames(1);
    p.checkScreen("resized-map", "Canvas/Level Map");
    p.tap("Canvas/Level Map/Back");
    p.resize(GetParam());
    p.frames(1);
    p.checkScreen("resized-main", "Canvas/Main Menu");
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuShapes,
                         ::testing::Values(Shape{540, 960}, Shape{1080, 2400}, Shape{768, 1024},
                                           Shape{1080, 1080}, Shape{1920, 1080}, Shape{960, 540}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
