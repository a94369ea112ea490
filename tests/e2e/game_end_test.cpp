// The shipped game, headless: the progress gauge over a whole recorded run of Level 1, and the
// end of the game, where winning the last level of the build list congratulates the player and
// the touch goes to the menu, whose map then opens on the last page with every level won.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/frontend/LevelMapPager.h"
#include "game/run/GameControl.h"
#include "game/run/LevelProgressBar.h"
#include "support/scene_lookup.h"
#include "support/scratch_dir.h"

namespace {

// Runs the whole app inside the test process, one frame at a time, and reads the outcome from the
// live world, looking up objects by path, and from the preferences. Input comes from a script
// handed to the app or from a finger that the test sets between frames. The scripted test compares
// the gauge with the win flag after each step. The other two call the win directly, then hold a
// touch until the scene index changes, which is how they see that a load has happened.
const std::string kDieReviveWin = std::string(DS_TEST_DATA) + "/e2e/level1_die_revive_win.txt";

// The highest level index of the shipped build list. (One program at a time: the controllers'
// instances are process-wide.)
int lastLevel() {
    std::string error;
    auto list = eng::BuildList::load("scenes/build_list.json", eng::defaultAssetRoot(), error);
    EXPECT_TRUE(list) << error;
    int last = 0;
    // A failed EXPECT does not leave the function, so the list still needs this guard. Without a
    // list the result is 0, which the callers' ASSERT_GE turns into a failed test.
    if (list) {
        for (const auto& e : list->entries()) last = std::max(last, e.index);
    }
    return last;
}

// Hands out the same frame at each poll until a test changes it, so a touch set once stays held
// over many steps.
class Finger : public eng::InputBackend {
public:
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

class Game {
public:
    explicit Game(int scene, const std::string& script = "") {
        eng::setLogToStderr(false);
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.seed = 1;
        o.dataDir = dir_.str();
        o.inputScript = script;
        // Without a script the run gets a frame budget far above what the tests use: the longest
        // takes at most 90 + 1 + 600 + 70 + 1 = 762 steps.
        if (script.empty()) o.frames = 100000;
        app_ = std::make_unique<app::App>(o);
    }
    ~Game() { eng::setLogToStderr(true); }

    bool start(bool ownFinger) {
        std::string error;
        if (!app_->start(error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // Pass false when a script drives the run, so that its input stays in place.
        if (ownFinger) app_->engine().input().setBackend(&finger_);
        return true;
    }
    bool step() { return app_->step(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step();
    }
    bool frameUntil(const std::function<bool()>& pred, int n) {
        // The predicate is tested before each step, so one that already holds costs no frame. The
        // second call below lets a change made by the nth step count.
        for (int i = 0; i < n && !pred(); ++i) app_->step();
        return pred();
    }
    eng::World& world() { return app_->engine().world(); }
    eng::PrefStore& prefs() { return app_->engine().prefs(); }
    eng::SceneObject* find(const std::string& path) { return testsupport::findObject(world(), path); }
    bool shown(const std::string& path) { return testsupport::isShown(world(), path); }
    std::string textOf(const std::string& path) { return testsupport::textAt(world(), path); }
    void touch(bool down) { finger_.next.touches = down ? 1 : 0; }
    void click(const std::string& path) {
        eng::SceneObject* o = find(path);
        auto* b = o ? o->getComponent<eng::Button>() : nullptr;
        // ASSERT returns from this helper only: the test records the failure and carries on after
        // the call.
        ASSERT_NE(b, nullptr) << path;
        b->click();
    }

private:
    testsupport::ScratchDir dir_{"ds-game-end"};
    Finger finger_;
    // Declared last so that it is destroyed first: the engine was given a pointer to finger_,
    // which must outlive it.
    std::unique_ptr<app::App> app_;
};

TEST(GameEnd, TheProgressGaugeFillsSteadilyOverARecordedRunAndIsFullAtTheWin) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::load(kDieReviveWin, script, error)) << error;
    Game game(1, kDieReviveWin);
    ASSERT_TRUE(game.start(false));
    auto* bar = game.find("Canvas/HUD/Progress")->getComponent<LevelProgressBar>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->bar);
    EXPECT_FLOAT_EQ(bar->progress(), 0.0f);

    float last = 0.0f;
    float biggestStep = 0.0f;
    bool won = false;
    bool sawMiddle = false;
    for (long frame = 0; frame < script.length() && game.world().sceneIndex() == 1; ++frame) {
        game.step();
        GameControl* gc = GameControl::instance.get();
        // Leave before touching bar when the step has loaded another scene, since the pointer
        // belongs to the level that was left.
        if (!gc || game.world().sceneIndex() != 1) break;
        const float p = bar->progress();
        // Equal values pass, so the gauge may stand still, but it may never fall, not even across
        // the death and revive.
        ASSERT_GE(p, last) << "frame " << frame << ": the gauge went back";
        // The winning frame is left out, because the gauge may close its remaining gap to 1 there
        // in one go.
        if (!gc->gameWin) biggestStep = std::max(biggestStep, p - last);
        sawMiddle = sawMiddle || (p > 0.4f && p < 0.6f);
        EXPECT_FLOAT_EQ(bar->bar->normalizedValue(), p);
        last = p;
        if (gc->gameWin) {
            won = true;
            EXPECT_FLOAT_EQ(p, 1.0f);
            // Level 1 is not the last level: the usual panel, with the level's own number.
            EXPECT_TRUE(game.shown("Canvas/WinScreen/LevelComplete"));
            EXPECT_FALSE(game.shown("Canvas/WinScreen/GameComplete"));
            EXPECT_EQ(game.textOf("Canvas/WinScreen/LevelComplete/Title"), "Level 1 complete!");
            break;
        }
    }
    // Also fails when the script ran out or the scene changed before a win was seen.
    EXPECT_TRUE(won) << "the recorded run no longer wins Level 1";
    EXPECT_TRUE(sawMiddle);
    // A jump from 0.39 to 0.61, for instance, would be a step of 0.22 and fail here.
    EXPECT_LT(biggestStep, 0.05f) << "the gauge jumped instead of filling";
}

TEST(GameEnd, WinningTheLastLevelCongratulatesAndTheTouchLeadsToTheMenu) {
    const int last = lastLevel();
    ASSERT_GE(last, 1);

    Game game(last);
    ASSERT_TRUE(game.start(true));
    // Progress stands at the last level before the win, so the win has to raise it to last + 1,
    // checked below.
    game.prefs().setInt("ReachedLevel", last);
    game.frames(90);
    GameControl* gc = GameControl::instance.get();
    ASSERT_NE(gc, nullptr);
    // The data directory is new, so the bank starts empty and these 12 coins are both the gain and
    // the total in the text below.
    gc->PlayerScored(12.0f);
    gc->playerWin(0.0f, 0.0f);
    game.step();
    EXPECT_TRUE(game.shown("Canvas/WinScreen/GameComplete"));
    EXPECT_FALSE(game.shown("Canvas/WinScreen/LevelComplete"));
    EXPECT_EQ(game.textOf("Canvas/WinScreen/GameComplete/Summary"),
              "All " + std::to_string(last) + " levels cleared");
    EXPECT_EQ(game.textOf("Canvas/WinScreen/GameComplete/Coins"), "+12 coins, 12 in the bank");

    game.touch(true);
    // The finger stays down throughout; 600 steps is the limit for the load to come through.
    ASSERT_TRUE(game.frameUntil([&] { return game.world().sceneIndex() != last; }, 600));
    EXPECT_EQ(game.world().sceneIndex(), 0);
    EXPECT_EQ(game.world().sceneName(), "Menu");
    EXPECT_EQ(game.prefs().getInt("ReachedLevel", 1), last + 1);
    // Lift the finger before the menu runs on, so the held touch does not carry over into it.
    game.touch(false);

    // The map opens on the last page, every level won.
    game.frames(70);
    game.click("Canvas/Main Menu/Level Map");
    game.step();
    auto* pager = game.find("Canvas/Level Map")->getComponent<LevelMapPager>();
    ASSERT_NE(pager, nullptr);
    // Pages count from zero, so the last one is pageCount() - 1.
    EXPECT_EQ(pager->currentPage(), pager->pageCount() - 1);
    EXPECT_EQ(game.textOf("Canvas/Level Map/Hint"), pager->allLevelsWonHint);
    EXPECT_TRUE(game.shown("Canvas/Level Map/Level " + std::to_string(last) + "/Won"));
}

TEST(GameEnd, TheLevelBeforeTheLastMovesOnToTheLast) {
    const int last = lastLevel();
    // At least two levels are needed, so that last - 1 is a level and not the menu at index 0.
    // With last = 2 the test wins level 1 and expects scene 2.
    ASSERT_GE(last, 2);

    Game game(last - 1);
    ASSERT_TRUE(game.start(true));
    game.frames(90);
    ASSERT_NE(GameControl::instance.get(), nullptr);
    GameControl::instance->playerWin(0.0f, 0.0f);
    game.step();
    EXPECT_TRUE(game.shown("Canvas/WinScreen/LevelComplete"));
    EXPECT_FALSE(game.shown("Canvas/WinScreen/GameComplete"));
    game.touch(true);
    ASSERT_TRUE(game.frameUntil([&] { return game.world().sceneIndex() != last - 1; }, 600));
    EXPECT_EQ(game.world().sceneIndex(), last);
}

}  // namespace
