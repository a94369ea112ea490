// The real program in-process, driven through the screen like a player: the menu on a fresh data
// folder, the workshop's upgrade and skin purchases, the selection of "Money Ball", and Level 1
// played with doubled points. The progress file is then read with SQLite itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/App.h"
#include "e2e/progress_file.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"
#include "game/services/ChosenBall.h"
#include "game/workshop/PageSwiper.h"
#include "game/workshop/WorkshopController.h"
#include "support/scene_lookup.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int> kStartingSkins = {{"Normal Ball", 1},
                                                   {"Devil Ball", 1},
                                                   {"Angel Ball", 1},
                                                   {"Money Ball", 1},
                                                   {"King Ball", 1}};

// ---- the progress file, read and written with SQLite itself

void writeCoins(const fs::path& db, int coins) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT "
        "NULL); INSERT OR REPLACE INTO prefs (key, value) VALUES ('Coin', " +
        std::to_string(coins) + ");";
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
}

// ---- a finger on the screen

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

// The program, headless, on a data folder, with a finger the test moves.
class Game {
public:
    explicit Game(const fs::path& dir, bool dev = false) {
        app::Options o;
        o.headless = true;
        o.dev = dev;
        o.dataDir = dir.string();
        o.frames = 100000;  // far beyond any of these runs
        o.seed = 3;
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
    void frames(int n) {
        for (int i = 0; i < n; ++i) running_ = app_->step() && running_;
    }
    // False once the program has been asked to stop.
    bool running() const { return running_; }
    bool frameUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }

    eng::SceneObject* find(const std::string& path) { return testsupport::findObject(world(), path); }
    bool shown(const std::string& path) { return testsupport::isShown(world(), path); }
    std::string textOf(const std::string& path) { return testsupport::textAt(world(), path); }
    std::string spriteOf(const std::string& path) {
        eng::SceneObject* o = find(path);
        auto* i = o ? o->getComponent<eng::Image>() : nullptr;
        EXPECT_NE(i, nullptr) << path << " has no image";
        return i ? fs::path(i->sprite.path).filename().string() : std::string();
    }

    // Taps the middle of a UI element, after checking that it is on screen and that nothing
    // covers it there, so the tap reaches it as a player's would.
    void tap(const std::string& path) {
        eng::SceneObject* o = find(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not shown";
        auto* rect = o->getComponent<eng::RectTransform>();
        ASSERT_NE(rect, nullptr) << path;
        const eng::Vec2 at = rect->screenRect().center();
        const eng::Screen& screen = app_->engine().screen();
        ASSERT_TRUE(at.x > 0 && at.y > 0 && at.x < screen.width && at.y < screen.height)
            << path << " lies off the screen at " << at.x << ", " << at.y;
        eng::SceneObject* hit = app_->engine().ui().raycast(at);
        ASSERT_TRUE(isWithin(hit, o)) << path << " is covered by "
                                      << (hit ? hit->path() : std::string("nothing"));
        press(at);
        frames(1);
        release();
        frames(2);
    }

    // A swipe across the middle of the screen by dx pixels, then the glide's time.
    void swipe(float dx) {
        const eng::Screen& screen = app_->engine().screen();
        const eng::Vec2 from{screen.width * (dx < 0 ? 0.8f : 0.2f), screen.height * 0.55f};
        press(from);
        frames(1);
        for (int i = 1; i <= 6; ++i) {
            finger_.next.pointer = {from.x + dx * static_cast<float>(i) / 6.0f, from.y};
            frames(1);
        }
        release();
        frames(45);
    }

    void press(eng::Vec2 at) {
        finger_.next.touches = 1;
        finger_.next.pointer = at;
    }
    void release() { finger_.next.touches = 0; }
    void pressBack() {
        finger_.next.pressKey(eng::Key::Escape);
        frames(2);
    }

private:
    std::unique_ptr<app::App> app_;
    Finger finger_;
    bool running_ = true;
};

class MenuFlow : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
    }
    void TearDown() override {
        eng::setLogToStderr(true);
    }
    fs::path db() const { return dir / "progress.db"; }

    testsupport::ScratchDir scratch_{"ds-menu-flow"};
    fs::path dir = scratch_.path();
};

// The menu opens with a one-second fade from black that covers (and blocks) the screen.
constexpr int kFadeInFrames = 65;

const char* const kUpgradeRows[] = {"Steering", "Magnet time", "Dash time", "Shield time"};
const char* const kFirstPrices[] = {"100", "60", "80", "80"};

TEST_F(MenuFlow, FreshStartShowsAnEmptyWorkshopAndStoresOnlyTheStartingSkins) {
    {
        Game game(dir);
        ASSERT_TRUE(game.start());
        game.frames(kFadeInFrames);
        ASSERT_EQ(game.world().sceneName(), "Menu");
        EXPECT_TRUE(game.shown("Canvas/Main Menu"));
        EXPECT_FALSE(game.shown("Canvas/Main Menu/Cheat")) << "the shortcut is for --dev only";

        game.tap("Canvas/Main Menu/Workshop");
        EXPECT_TRUE(game.shown("Canvas/Workshop"));
        EXPECT_FALSE(game.shown("Canvas/Main Menu"));
        EXPECT_EQ(game.textOf("Canvas/Workshop/Coins/Amount"), "0");
        EXPECT_EQ(game.textOf("Canvas/Workshop/Ball Card/Ball Name"), "Normal Ball");
        EXPECT_EQ(game.spriteOf("Canvas/Workshop/Ball Card/Ball"), "ball_normal.svg");
        WorkshopController* shop = WorkshopController::instance.get();
        ASSERT_NE(shop, nullptr);
        for (int i = 0; i < 4; ++i) {
            const std::string row = std::string("Canvas/Workshop/") + kUpgradeRows[i];
            SCOPED_TRACE(row);
            EXPECT_EQ(shop->upgradeLevels(i), 1);
            EXPECT_EQ(game.textOf(row + "/Price Tag/Price"), kFirstPrices[i]);
            EXPECT_TRUE(game.shown(row + "/Price Tag"));
            EXPECT_TRUE(game.shown(row + "/Plus"));
            EXPECT_EQ(game.spriteOf(row + "/Level Bar/Segment 1"), "level_segment_filled.svg");
            for (int s = 2; s <= 5; ++s) {
                EXPECT_EQ(game.spriteOf(row + "/Level Bar/Segment " + std::to_string(s)),
                          "level_segment_empty.svg")
                    << "segment " << s;
            }
        }
        // With no coins, a plus press shows the notice for a second and buys nothing.
        game.tap("Canvas/Workshop/Steering/Plus");
        EXPECT_TRUE(game.shown("Canvas/Workshop/Not Enough Coins"));
        game.frames(62);
        EXPECT_FALSE(game.shown("Canvas/Workshop/Not Enough Coins"));
        EXPECT_EQ(shop->upgradeLevels(0), 1);

        // And back to the main menu.
        game.tap("Canvas/Workshop/Back");
        EXPECT_TRUE(game.shown("Canvas/Main Menu"));
        EXPECT_FALSE(game.shown("Canvas/Workshop"));
    }
    EXPECT_EQ(readProgress(db()), kStartingSkins);
}

// The Ground trigger nearest below the ball: the gap it is heading for.
eng::SceneObject* gapBelow(eng::World& w, float ballY) {
    eng::SceneObject* best = nullptr;
    float bestDy = 1e9f;
    for (Ground* g : w.findAll<Ground>()) {
        eng::SceneObject& o = g->sceneObject();
        if (!o.activeInHierarchy()) continue;
        const float dy = ballY - o.transform().position().y;
        if (dy > -0.2f && dy < bestDy) {
            bestDy = dy;
            best = &o;
        }
    }
    return best;
}

TEST_F(MenuFlow, CoinsBuyAnUpgradeAndASkinAndMoneyBallScoresDoubleInLevelOne) {
    writeCoins(db(), 2000);
    int score = 0;
    bool won = false;
    {
        Game game(dir);
        ASSERT_TRUE(game.start());
        game.frames(kFadeInFrames);

        // Workshop: the stored coins, then one steering level for 100.
        game.tap("Canvas/Main Menu/Workshop");
        EXPECT_EQ(game.textOf("Canvas/Workshop/Coins/Amount"), "2000");
        game.tap("Canvas/Workshop/Steering/Plus");
        EXPECT_EQ(game.textOf("Canvas/Workshop/Coins/Amount"), "1900");
        EXPECT_EQ(game.textOf("Canvas/Workshop/Steering/Price Tag/Price"), "250");
        EXPECT_EQ(game.spriteOf("Canvas/Workshop/Steering/Level Bar/Segment 2"),
                  "level_segment_filled.svg");
        EXPECT_EQ(game.spriteOf("Canvas/Workshop/Steering/Level Bar/Segment 3"),
                  "level_segment_empty.svg");

        // Change ball: page 1 is the selected Normal Ball, so neither button shows.
        game.tap("Canvas/Workshop/Ball Card/Change Ball");
        ASSERT_TRUE(game.shown("Change Ball"));
        EXPECT_FALSE(game.shown("Canvas/Workshop"));
        EXPECT_EQ(game.textOf("Change Ball/Coins/Amount"), "1900");
        auto* swiper = game.find("Change Ball/Pages")->getComponent<PageSwiper>();
        ASSERT_NE(swiper, nullptr);
        EXPECT_EQ(swiper->currentPage, 1);
        EXPECT_FALSE(game.shown("Change Ball/Select"));
        EXPECT_FALSE(game.shown("Change Ball/Buy"));

        // A short drag glides back; a real swipe turns to Angry Ball, sold for 300.
        game.swipe(-40.0f);
        EXPECT_EQ(swiper->currentPage, 1);
        game.swipe(-300.0f);
        ASSERT_EQ(swiper->currentPage, 2);
        ASSERT_TRUE(game.shown("Change Ball/Buy"));
        EXPECT_FALSE(game.shown("Change Ball/Select"));
        EXPECT_EQ(game.textOf("Change Ball/Buy/Price"), "300");
        game.tap("Change Ball/Buy");
        EXPECT_EQ(game.textOf("Change Ball/Coins/Amount"), "1600");
        EXPECT_FALSE(game.shown("Change Ball/Buy"));
        EXPECT_FALSE(game.shown("Change Ball/Select")) << "a bought ball is selected at once";
        EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Angry Ball");

        // On to Money Ball, owned from the start, and select it.
        for (int page = 3; page <= 7; ++page) game.swipe(-300.0f);
        ASSERT_EQ(swiper->currentPage, 7);
        ASSERT_TRUE(game.shown("Change Ball/Select"));
        game.tap("Change Ball/Select");
        EXPECT_FALSE(game.shown("Change Ball/Select"));
        EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Money Ball");

        // Back in the workshop the label shows the balance after both purchases.
        game.tap("Change Ball/Back");
        EXPECT_TRUE(game.shown("Canvas/Workshop"));
        EXPECT_FALSE(game.shown("Change Ball"));
        EXPECT_EQ(game.textOf("Canvas/Workshop/Coins/Amount"), "1600");
        EXPECT_EQ(game.textOf("Canvas/Workshop/Ball Card/Ball Name"), "Money Ball");
        EXPECT_EQ(game.spriteOf("Canvas/Workshop/Ball Card/Ball"), "ball_money.svg");

        // Main menu, play: the loading screen leads into Level 1.
        game.tap("Canvas/Workshop/Back");
        game.tap("Canvas/Main Menu/Play");
        EXPECT_TRUE(game.shown("Overlay/Loading"));
        ASSERT_TRUE(game.frameUntil([&] { return game.world().sceneName() == "Level 1"; }, 600))
            << "still in " << game.world().sceneName();
        EXPECT_EQ(game.world().sceneIndex(), 1);
        EXPECT_EQ(ChosenBall::instance->ballSkin.BallName, "Money Ball");
        GameControl* gc = GameControl::instance.get();
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->player);
        auto* look = gc->playerSprite.get();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(fs::path(look->sprite.path).filename(), "ball_money.svg");

        // Steer for the gap below the ball, frame by frame, until the run ends.
        eng::World& w = game.world();
        eng::Camera* camera = eng::Camera::main(w);
        ASSERT_NE(camera, nullptr);
        float firstGapPoints = -1.0f;
        int scoreAfterFirstDrop = -1;
        const bool ended = game.frameUntil(
            [&] {
                if (gc->gameOver || gc->gameWin) return true;
                const eng::Vec2 ball = gc->player->position();
                if (eng::SceneObject* gap = gapBelow(w, ball.y)) {
                    if (firstGapPoints < 0.0f) firstGapPoints = gap->getComponent<Ground>()->score;
                    const eng::Vec3 at = camera->worldToScreen(gap->transform().position());
                    game.press({at.x, at.y});
                }
                if (gc->playerFall && scoreAfterFirstDrop < 0) scoreAfterFirstDrop = gc->currentScore();
                return false;
            },
            60 * 150);
        ASSERT_TRUE(ended) << "the run neither ended nor was won";
        game.release();
        ASSERT_GT(firstGapPoints, 0.0f);
        EXPECT_EQ(scoreAfterFirstDrop, 2 * static_cast<int>(firstGapPoints))
            << "the first platform's points count twice with Money Ball";
        score = gc->currentScore();
        EXPECT_EQ(score % 2, 0) << "every point counts twice, so the score is even";
        EXPECT_GE(score, scoreAfterFirstDrop);
        won = gc->gameWin;
        if (won) {
            // The steering finger has lifted; a tap on the win screen opens the next level
            // and moves on to it through the loading screen.
            game.frames(30);
            EXPECT_EQ(game.world().sceneName(), "Level 1") << "the win screen waits for a touch";
            game.press({270.0f, 480.0f});
            game.frames(2);
            game.release();
            ASSERT_TRUE(game.frameUntil([&] { return game.world().sceneName() == "Level 2"; }, 600));
        } else {
            game.frames(30);
            EXPECT_TRUE(gc->gameOver);
        }
    }

    std::map<std::string, int> expected = kStartingSkins;
    expected["Coin"] = 1600 + score;  // the run's score banked onto the balance left
    expected["SpeedLevel"] = 2;
    expected["Angry Ball"] = 1;
    expected["selectedBall"] = 6;
    if (won) expected["ReachedLevel"] = 2;
    EXPECT_EQ(readProgress(db()), expected);
}

TEST_F(MenuFlow, SettingsLevelMapResetAndQuitDoWhatTheirButtonsSay) {
    writeCoins(db(), 500);
    {
        // ReachedLevel 3 through the store's own file, next to the coins.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db().c_str(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "INSERT INTO prefs (key, value) VALUES ('ReachedLevel', 3)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    Game game(dir);
    ASSERT_TRUE(game.start());
    game.frames(kFadeInFrames);

    // Settings: each switch flips between On and Off and shows its off mark; Done closes.
    const std::string card = "Canvas/Settings/Card/";
    game.tap("Canvas/Main Menu/Settings");
    ASSERT_TRUE(game.shown("Canvas/Settings"));
    EXPECT_EQ(game.textOf(card + "Music/State"), "On");
    EXPECT_FALSE(game.shown(card + "Music/Switch/Off"));
    game.tap(card + "Music/Switch");
    EXPECT_EQ(game.textOf(card + "Music/State"), "Off");
    EXPECT_TRUE(game.shown(card + "Music/Switch/Off"));
    game.tap(card + "Sound/Switch");
    EXPECT_EQ(game.textOf(card + "Sound/State"), "Off");
    game.tap(card + "Music/Switch");  // the off mark covers the switch and still flips it
    EXPECT_EQ(game.textOf(card + "Music/State"), "On");
    EXPECT_FALSE(game.shown(card + "Music/Switch/Off"));
    game.tap(card + "Close");
    EXPECT_FALSE(game.shown("Canvas/Settings"));

    // Level map: levels 1 to 3 are open, the rest show their lock (and only they do) where the
    // button was.
    game.tap("Canvas/Main Menu/Level Map");
    ASSERT_TRUE(game.shown("Canvas/Level Map"));
    EXPECT_FALSE(game.shown("Canvas/Main Menu"));
    for (int n = 1; n <= 5; ++n) {
        const std::string level = "Canvas/Level Map/Level " + std::to_string(n);
        EXPECT_EQ(game.shown(level + "/Button"), n <= 3) << level;
        EXPECT_EQ(game.shown(level + "/Locked/Lock"), n > 3) << level;
    }
    game.tap("Canvas/Level Map/Back");
    EXPECT_TRUE(game.shown("Canvas/Main Menu"));
    EXPECT_FALSE(game.shown("Canvas/Level Map"));

    // Reset: "Keep" keeps everything, "Reset" wipes the progress and reloads the menu.
    game.tap("Canvas/Main Menu/Reset");
    ASSERT_TRUE(game.shown("Canvas/Reset Confirm"));
    game.tap("Canvas/Reset Confirm/Card/No");
    EXPECT_FALSE(game.shown("Canvas/Reset Confirm"));
    EXPECT_EQ(readProgress(db())["Coin"], 500);
    game.tap("Canvas/Main Menu/Reset");
    game.tap("Canvas/Reset Confirm/Card/Yes");
    game.frames(kFadeInFrames);
    EXPECT_EQ(game.world().sceneName(), "Menu");
    EXPECT_EQ(readProgress(db()), kStartingSkins) << "the reloaded menu owns the five again";
    game.tap("Canvas/Main Menu/Level Map");
    EXPECT_TRUE(game.shown("Canvas/Level Map/Level 1/Button"));
    EXPECT_FALSE(game.shown("Canvas/Level Map/Level 2/Button"));

    // The back key walks back to the main menu and then asks before quitting.
    game.pressBack();
    EXPECT_TRUE(game.shown("Canvas/Main Menu"));
    game.pressBack();
    ASSERT_TRUE(game.shown("Canvas/Quit Confirm"));
    game.tap("Canvas/Quit Confirm/Card/No");
    EXPECT_FALSE(game.shown("Canvas/Quit Confirm"));
    EXPECT_TRUE(game.running());
    game.pressBack();
    game.tap("Canvas/Quit Confirm/Card/Yes");
    EXPECT_FALSE(game.running()) << "Quit ends the program";
}

TEST_F(MenuFlow, TheDeveloperShortcutShowsOnlyWithDevAndOpensEveryLevel) {
    Game game(dir, /*dev=*/true);
    ASSERT_TRUE(game.start());
    game.frames(kFadeInFrames);
    game.tap("Canvas/Main Menu/Cheat");
    const auto saved = readProgress(db());
    EXPECT_EQ(saved.at("Coin"), 1000000);
    EXPECT_EQ(saved.at("ReachedLevel"), 40);
    game.tap("Canvas/Main Menu/Play");
    game.frames(10);
    EXPECT_TRUE(game.shown("Overlay/Loading"));
    game.frames(200);
    EXPECT_EQ(game.world().sceneName(), "Level 40");
}

}  // namespace
