// AdsManager in a level: one per scene, listening from scene start until it goes; the rewarded
// video revives only when watched to the end; the notice when no video is ready; the reward
// texts for every placement.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/services/AdsManager.h"
#include "pickups_fixture.h"

namespace {

using pickups_test::LevelFixture;

// Runs AdsManager inside a loaded level, with the level's game controller and ball and the
// fixture's advert service around it. SetUp builds a scene holding one manager and a hidden notice
// object. A typical test lets the service become ready, kills the ball, asks the manager for an
// advert, closes it through the service, and advances again so that the report reaches the
// manager. The outcome is read from the game controller's revive state and from the log.
class AdsManagerTest : public LevelFixture {
protected:
    void SetUp() override {
        loadLevel(1, [&](eng::World& w) {
            auto& o = w.createObject("Ads Manager");
            manager = &o.addComponent<AdsManager>();
            auto& notice = w.createObject("Ads Not Ready");
            // Starts hidden, so a test that later finds it active knows the manager showed it.
            notice.setActive(false);
            manager->AdsNotReady = notice.handle();
            noticeObject = &notice;
        });
    }

    // The app's part: the service advances and delivers its reports once per frame.
    void advance(float seconds) {
        // The small margin stops rounding in the summed float from adding a step: at 50 frames a
        // second, advance(0.1f) makes five steps even if t ends just below 0.1.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            ads.update(kFrame);
            frames(1);
        }
    }

    void die() {
        // A failed ASSERT_TRUE leaves only this helper, not the calling test, and it compiles only
        // because die() returns void.
        gc->playerDead(ball->transform().position().xy());
        ASSERT_TRUE(gc->gameOver);
    }

    AdsManager* manager = nullptr;
    eng::SceneObject* noticeObject = nullptr;
};

TEST_F(AdsManagerTest, SceneStartInitializesTheServiceWithTheGameId) {
    EXPECT_EQ(AdsManager::instance.get(), manager);
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_EQ(ads.gameId(), manager->gameId());
    EXPECT_FALSE(manager->gameId().empty());
    // The id must be digits only; a failure prints the whole id.
    for (char c : manager->gameId()) EXPECT_TRUE(c >= '0' && c <= '9') << manager->gameId();
    EXPECT_FALSE(ads.testMode());
}

TEST_F(AdsManagerTest, LogsThatAdsStarted) {
    // The capture has to exist before the level loads, because the message is logged while the
    // scene starts.
    eng::LogCapture log;
    loadLevel(2, [&](eng::World& w) { w.createObject("Ads").addComponent<AdsManager>(); });
    EXPECT_TRUE(log.contains("Ads initialize successfully", eng::LogLevel::Info));
}

TEST_F(AdsManagerTest, FinishedRewardedVideoRevivesOnce) {
    // Gives the service time to get the video ready; without it ShowRewardedVideo() would take the
    // not-ready path.
    advance(0.6f);
    ASSERT_TRUE(ads.isReady("rewardedVideo"));
    die();
    manager->ShowRewardedVideo();
    EXPECT_EQ(plays("Button Click"), 1);
    ASSERT_TRUE(ads.isShowing());
    eng::LogCapture log;
    // Runs past the end of the video, so the close that follows counts as finished and not as
    // skipped.
    advance(5.1f);
    ASSERT_TRUE(ads.close());
    // close() only ends the advert; the manager hears of it when the service is next updated, so
    // the checks must come after this.
    advance(0.1f);
    EXPECT_TRUE(log.contains("You Get A Reward", eng::LogLevel::Warning));
    EXPECT_FALSE(gc->gameOver);
    EXPECT_TRUE(gc->justRevived);
    EXPECT_EQ(gc->revivesSoFar(), 1);
    advance(1.0f);
    EXPECT_EQ(gc->revivesSoFar(), 1) << "one finish, one revive";
}

TEST_F(AdsManagerTest, SkippedRewardedVideoLeavesTheBallDead) {
    advance(0.6f);
    die();
    manager->ShowRewardedVideo();
    advance(1.0f);
    eng::LogCapture log;
    ASSERT_TRUE(ads.close());  // before its end: skipped
    advance(0.1f);
    EXPECT_TRUE(log.contains("You DONT Get A Reward", eng::LogLevel::Warning));
    EXPECT_FALSE(log.contains("You Get A Reward", eng::LogLevel::Warning));
    EXPECT_TRUE(gc->gameOver);
    EXPECT_EQ(gc->revivesSoFar(), 0);
}

TEST_F(AdsManagerTest, FinishedFullScreenAdvertRewardsNothing) {
    advance(0.6f);
    die();
    // The log text on finishing is the same as for the rewarded video, but this placement must not
    // revive, so the game stays over.
    manager->DisplayInterstitialAD("TryAgain");
    ASSERT_TRUE(ads.isShowing());
    advance(5.1f);
    eng::LogCapture log;
    ASSERT_TRUE(ads.close());
    advance(0.1f);
    EXPECT_TRUE(log.contains("You Get A Reward", eng::LogLevel::Warning));
    EXPECT_TRUE(gc->gameOver);
}

TEST_F(AdsManagerTest, FailedShowAndServiceErrorsOnlyLog) {
    eng::LogCapture log;
    die();
    // No time has been advanced since the level loaded, so the show fails and the error arrives as
    // a report in the next line.
    manager->DisplayInterstitialAD("gotonextlevel");  // asked before it is ready
    advance(0.1f);
    EXPECT_TRUE(log.contains("The ad did not finish due to an error.", eng::LogLevel::Warning));
    EXPECT_TRUE(log.contains("not ready", eng::LogLevel::Info)) << "the service's own message";
    EXPECT_TRUE(gc->gameOver);
}

TEST_F(AdsManagerTest, NoVideoReadyShowsTheNoticeForTwoSecondsFromTheFirstTap) {
    eng::LogCapture log;
    manager->ShowRewardedVideo();
    EXPECT_TRUE(noticeObject->activeSelf());
    EXPECT_FALSE(ads.isShowing());
    EXPECT_TRUE(log.contains("Rewarded video is not ready at the moment! Please try again later!"));
    frames(50);                    // one second
    manager->ShowRewardedVideo();  // a second tap while it shows
    EXPECT_EQ(plays("Button Click"), 2);
    // That makes 99 frames since the first tap, one short of two seconds.
    frames(49);
    EXPECT_TRUE(noticeObject->activeSelf());
    frames(2);  // two seconds after the first tap
    EXPECT_FALSE(noticeObject->activeSelf());
    // Frame 161 is past frame 150, where a timer started by the second tap would run out, so that
    // tap neither prolongs the notice nor brings it back.
    frames(60);
    EXPECT_FALSE(noticeObject->activeSelf());
}

TEST_F(AdsManagerTest, SecondManagerInTheSameSceneLosesItsObject) {
    auto& o = world.createObject("Second Ads Manager");
    AdsManager& second = o.addComponent<AdsManager>();
    // The newcomer's object is already marked destroyed when addComponent() returns, and the
    // instance is untouched.
    EXPECT_TRUE(o.isDestroyed());
    EXPECT_EQ(AdsManager::instance.get(), manager);
    (void)second;
}

TEST_F(AdsManagerTest, NextSceneManagerTakesOverAndTheOldOneHearsNothing) {
    advance(0.6f);
    // A Ref turns false once its component is gone, which the raw manager pointer could not show
    // after the level load.
    eng::Ref<AdsManager> old(manager);
    AdsManager* next = nullptr;
    loadLevel(2, [&](eng::World& w) { next = &w.createObject("Ads").addComponent<AdsManager>(); });
    EXPECT_FALSE(old);
    EXPECT_EQ(AdsManager::instance.get(), next);
    die();
    next->ShowRewardedVideo();  // the service kept its state: still ready
    ASSERT_TRUE(ads.isShowing());
    advance(5.1f);
    ads.close();
    advance(0.1f);  // would crash or double-revive if the old manager still listened
    EXPECT_EQ(gc->revivesSoFar(), 1);
}

}  // namespace
