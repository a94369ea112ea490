// Whole levels replayed through the real program loop from recorded input scripts (made by
// ds_bot's die-once stories). Level 1 from its first frame to the next level: the ball drops
// into the first platform and scores, dies on the spike strip, is revived by the rewarded video
// behind the defeat screen's button, wins on the finish platform and the tap on the win screen
// moves on to Level 2. Level 2: revived once, the next death no longer offers the video. The
// saved progress is then read back from the data folder with SQLite itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "app/App.h"
#include "e2e/progress_file.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "game/pickups/PlayerDamager.h"
#include "game/run/GameControl.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kDieReviveWin = std::string(DS_TEST_DATA) + "/e2e/level1_die_revive_win.txt";
const std::string kDieTwice = std::string(DS_TEST_DATA) + "/e2e/level2_die_twice.txt";
constexpr float kBallRadius = 0.25f;
constexpr float kRewardedSeconds = 5.0f;  // the stand-in's rewarded video length

// What the run showed, gathered frame by frame. Frames count from 0; -1 means never.
struct Story {
    long fallFrame = -1;
    int scoreAtFall = -1;
    long deathFrame = -1;
    int scoreAtDeath = -1;
    int coinAfterDeath = -1;          // "Coin" in the live store on the death frame
    bool buttonShownAtDeath = false;  // the revive-by-video button on the defeat screen
    bool defeatScreenAtDeath = false;
    bool ballHiddenAtDeath = false;
    std::string hazardAtDeath;           // the hazard whose collider the ball was in when it died
    long rewardedStartFrame = -1;        // the rewarded video covers the screen
    std::optional<bool> buttonHitByTap;  // the script's first press while dead lands on the button
    long reviveFrame = -1;
    int scoreAtRevive = -1;
    bool revivedState = false;  // justRevived, one revive, ball shown, defeat screen gone
    bool revivedWhileVideoShowing = false;
    int deaths = 0;
    int revives = 0;
    long secondDeathFrame = -1;
    int scoreAtSecondDeath = -1;
    std::string hazardAtSecondDeath;
    bool buttonShownAtSecondDeath = false;
    bool defeatScreenAtSecondDeath = false;
    long winFrame = -1;
    int scoreAtWin = -1;
    bool gameWinAtLastFrame = false;  // the last frame in the level the run started in
    long firstTapAfterWin = -1;       // first press of the script after the win
    long loadStartFrame = -1;         // the win transition started
    long nextLevelFrame = -1;
    int finalScene = -1;
    long frames = 0;
};

bool shown(const eng::ObjectHandle& h) {
    eng::SceneObject* o = h.get();
    return o && o->activeInHierarchy();
}

// The name of the hazard whose collider the ball at `ball` overlaps, or "" for none.
std::string hazardUnder(const eng::World& world, eng::Vec2 ball) {
    constexpr float kSlack = 0.05f;
    for (PlayerDamager* d : world.findAll<PlayerDamager>()) {
        const eng::SceneObject& o = d->sceneObject();
        const eng::Vec2 at = o.transform().position().xy();
        if (auto* box = o.getComponent<eng::BoxCollider>()) {
            const eng::Vec2 c = at + box->offset;
            if (std::fabs(ball.x - c.x) <= box->size.x * 0.5f + kBallRadius + kSlack &&
                std::fabs(ball.y - c.y) <= box->size.y * 0.5f + kBallRadius + kSlack) {
                return o.name;
            }
        } else if (auto* circle = o.getComponent<eng::CircleCollider>()) {
            const eng::Vec2 c = at + circle->offset;
            if ((ball - c).length() <= circle->radius + kBallRadius + kSlack) return o.name;
        }
    }
    return {};
}

class LevelRun : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
    }

    // Replays a committed script on a level with a fresh data folder and watches the run.
    Story replay(const std::string& scriptPath, int scene, const std::string& adsMode = "") {
        Story s;
        eng::InputScript script;
        std::string error;
        EXPECT_TRUE(eng::InputScript::load(scriptPath, script, error)) << error;
        if (!error.empty()) return s;
        scriptFrames = script.length();
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.seed = 1;
        o.dataDir = dir.string();
        o.inputScript = scriptPath;
        o.adsMode = adsMode;
        o.screenWidth = static_cast<int>(script.screenSize.x);
        o.screenHeight = static_cast<int>(script.screenSize.y);
        app::App a(o);
        EXPECT_TRUE(a.start(error)) << error;
        if (!error.empty()) return s;
        eng::World& world = a.engine().world();
        eng::LocalAdService& ads = a.engine().ads();
        bool wasOver = false;
        bool more = true;
        for (long frame = 0; more; ++frame) {
            const eng::InputFrame in = script.stateAt(frame);
            const eng::InputFrame before = script.stateAt(frame - 1);
            more = a.step();
            s.frames = frame + 1;
            GameControl* gc = GameControl::instance.get();
            if (world.sceneIndex() != scene) {
                if (s.nextLevelFrame < 0) s.nextLevelFrame = frame;
                continue;
            }
            if (!gc) continue;
            eng::SceneObject* ball = world.find("Player/Ball");
            const eng::Vec2 ballAt = ball ? ball->transform().position().xy() : eng::Vec2{};

            if (gc->playerFall && s.fallFrame < 0) {
                s.fallFrame = frame;
                s.scoreAtFall = gc->currentScore();
            }
            if (gc->gameOver && !wasOver) {
                ++s.deaths;
                if (s.deaths == 1) {
                    s.deathFrame = frame;
                    s.scoreAtDeath = gc->currentScore();
                    s.coinAfterDeath = a.engine().prefs().getInt("Coin", -1);
                    s.buttonShownAtDeath = shown(gc->watchVideoButton);
                    s.defeatScreenAtDeath = shown(gc->defeatScreen);
                    s.ballHiddenAtDeath = !shown(gc->playerParent);
                    s.hazardAtDeath = hazardUnder(world, ballAt);
                } else if (s.deaths == 2) {
                    s.secondDeathFrame = frame;
                    s.scoreAtSecondDeath = gc->currentScore();
                    s.hazardAtSecondDeath = hazardUnder(world, ballAt);
                    s.buttonShownAtSecondDeath = shown(gc->watchVideoButton);
                    s.defeatScreenAtSecondDeath = shown(gc->defeatScreen);
                }
            }
            if (gc->gameOver) {
                // The first press that starts while dead: it must land on the revive button's rect.
                if (in.held() && !before.held() && !s.buttonHitByTap) {
                    eng::SceneObject* button = gc->watchVideoButton.get();
                    auto* rect = button ? button->getComponent<eng::RectTransform>() : nullptr;
                    s.buttonHitByTap = rect && rect->screenRect().contains(in.pointer);
                }
                const eng::AdOverlayState& ad = ads.overlayState();
                if (ad.showing && ad.isRewarded && ad.placementId == "rewardedVideo" &&
                    s.rewardedStartFrame < 0) {
                    s.rewardedStartFrame = frame;
                }
            }
            if (!gc->gameOver && wasOver) {
                ++s.revives;
                if (s.revives == 1) {
                    s.reviveFrame = frame;
                    s.scoreAtRevive = gc->currentScore();
                    s.revivedState = gc->justRevived && gc->revivesSoFar() == 1 &&
                                     shown(gc->playerParent) && !shown(gc->defeatScreen);
                    s.revivedWhileVideoShowing = ads.isShowing();
                }
            }
            wasOver = gc->gameOver;
            if (gc->gameWin && s.winFrame < 0) {
                s.winFrame = frame;
                s.scoreAtWin = gc->currentScore();
            }
            if (s.winFrame >= 0 && frame > s.winFrame && s.firstTapAfterWin < 0 && in.held() &&
                !before.held()) {
                s.firstTapAfterWin = frame;
            }
            if (gc->nextLevelLoadStarted() && s.loadStartFrame < 0) s.loadStartFrame = frame;
            s.gameWinAtLastFrame = gc->gameWin;
        }
        s.finalScene = world.sceneIndex();
        return s;
    }

    // Reads one saved integer from the data folder's progress.db with SQLite's own API.
    std::optional<long long> savedInt(const std::string& key) {
        const auto saved = readProgress(dir / "progress.db");
        auto it = saved.find(key);
        if (it == saved.end()) return std::nullopt;
        return it->second;
    }

    testsupport::ScratchDir scratch_{"ds-level-run"};
    fs::path dir = scratch_.path();
    int64_t scriptFrames = 0;  // length of the last replayed script
};

TEST_F(LevelRun, DiesOnTheCeilingIsRevivedByTheRewardedVideoWinsAndBanksBothScores) {
    const Story s = replay(kDieReviveWin, 1);

    // The first drop scores and starts the world.
    ASSERT_GE(s.fallFrame, 0) << "the ball never dropped into the first platform";
    EXPECT_GT(s.scoreAtFall, 0);

    // One death: the ball stopped dropping and the rising world carried it into the ceiling;
    // the score is banked at once.
    ASSERT_GE(s.deathFrame, 0) << "the ball never died";
    EXPECT_GT(s.deathFrame, s.fallFrame);
    EXPECT_EQ(s.hazardAtDeath, "Ceiling");
    EXPECT_GE(s.scoreAtDeath, s.scoreAtFall);
    EXPECT_EQ(s.coinAfterDeath, s.scoreAtDeath);
    EXPECT_TRUE(s.defeatScreenAtDeath);
    EXPECT_TRUE(s.ballHiddenAtDeath);
    EXPECT_TRUE(s.buttonShownAtDeath);

    // The tap on the button plays the rewarded video; its end revives the ball, score kept.
    EXPECT_EQ(s.buttonHitByTap, true);
    ASSERT_GE(s.rewardedStartFrame, s.deathFrame) << "no rewarded video while the ball was dead";
    ASSERT_GE(s.reviveFrame, 0) << "the ball was never revived";
    EXPECT_GE(s.reviveFrame - s.rewardedStartFrame,
              static_cast<long>(kRewardedSeconds * 60.0f) - 2);
    EXPECT_FALSE(s.revivedWhileVideoShowing);
    EXPECT_TRUE(s.revivedState);
    EXPECT_EQ(s.scoreAtRevive, s.scoreAtDeath);
    EXPECT_EQ(s.deaths, 1);
    EXPECT_EQ(s.revives, 1);

    // The win, then the next level only after the tap on the win screen.
    ASSERT_GT(s.winFrame, s.reviveFrame) << "no win after the revive";
    EXPECT_GE(s.scoreAtWin, s.scoreAtDeath);
    EXPECT_TRUE(s.gameWinAtLastFrame);
    ASSERT_GT(s.firstTapAfterWin, s.winFrame);
    EXPECT_EQ(s.loadStartFrame, s.firstTapAfterWin);
    EXPECT_GT(s.nextLevelFrame, s.firstTapAfterWin);
    EXPECT_EQ(s.finalScene, 2);
    EXPECT_EQ(s.frames, scriptFrames);

    // Both banked scores are in the store on disk, and Level 2 is unlocked.
    EXPECT_EQ(savedInt("Coin"), s.scoreAtDeath + s.scoreAtWin);
    EXPECT_EQ(savedInt("ReachedLevel"), 2);
}

// Without a video to watch the same taps revive nothing: the ball stays dead on the defeat screen
// and only the score of the death is banked.
TEST_F(LevelRun, NoRewardedVideoLeavesTheBallDeadWithOnlyTheDeathBanked) {
    for (const char* mode : {"never", "fail"}) {
        SCOPED_TRACE(mode);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const Story s = replay(kDieReviveWin, 1, mode);
        ASSERT_GE(s.deathFrame, 0);
        EXPECT_EQ(s.buttonHitByTap, true);
        EXPECT_LT(s.rewardedStartFrame, 0);
        EXPECT_EQ(s.revives, 0);
        EXPECT_LT(s.winFrame, 0);
        EXPECT_EQ(s.finalScene, 1);
        EXPECT_EQ(savedInt("Coin"), s.scoreAtDeath);
        EXPECT_EQ(savedInt("ReachedLevel"), std::nullopt);
    }
}

// A run revives once: the second death shows the defeat screen without the video button, and
// both deaths bank their score.
TEST_F(LevelRun, AfterOneReviveTheNextDeathOffersNoVideo) {
    const Story s = replay(kDieTwice, 2);
    ASSERT_GE(s.deathFrame, 0);
    EXPECT_FALSE(s.hazardAtDeath.empty());
    EXPECT_TRUE(s.buttonShownAtDeath);
    EXPECT_EQ(s.buttonHitByTap, true);
    ASSERT_GT(s.reviveFrame, s.deathFrame);
    EXPECT_TRUE(s.revivedState);

    ASSERT_GT(s.secondDeathFrame, s.reviveFrame) << "no second death after the revive";
    EXPECT_FALSE(s.hazardAtSecondDeath.empty());
    EXPECT_TRUE(s.defeatScreenAtSecondDeath);
    EXPECT_FALSE(s.buttonShownAtSecondDeath);
    EXPECT_GE(s.scoreAtSecondDeath, s.scoreAtDeath);
    EXPECT_EQ(s.deaths, 2);
    EXPECT_EQ(s.revives, 1);
    EXPECT_LT(s.winFrame, 0);
    EXPECT_EQ(s.finalScene, 2);
    EXPECT_EQ(savedInt("Coin"), s.scoreAtDeath + s.scoreAtSecondDeath);
}

}  // namespace
