// The local stand-in advertising service: readiness, showing, closing, results and callback
// delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/LocalAdService.h"
#include "engine/core/Log.h"

using eng::AdListener;
using eng::AdMode;
using eng::AdSettings;
using eng::LocalAdService;
using eng::PlacementKind;
using eng::ShowResult;

namespace {

// These two ids sort as "gotonextlevel" before "rewardedVideo", and the expected ready events come
// in that order although settingsFor() lists the rewarded one first.
constexpr const char* kRewarded = "rewardedVideo";
constexpr const char* kInterstitial = "gotonextlevel";
constexpr float kFrame = 1.0f / 60.0f;

// Writes every callback as one line: "ready id", "error message", "start id",
// "finish id result".
class Recorder : public AdListener {
public:
    void onAdsReady(const std::string& id) override { events.push_back("ready " + id); }
    void onAdsDidError(const std::string& message) override {
        events.push_back("error " + message);
    }
    void onAdsDidStart(const std::string& id) override { events.push_back("start " + id); }
    void onAdsDidFinish(const std::string& id, ShowResult result) override {
        events.push_back("finish " + id + " " + eng::toString(result));
    }
    // Swapping empties the record, so each check sees just the events since the previous take().
    // Events left untaken show up in the next comparison.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// The placements go in before the mode text is parsed because parsing keeps them. EXPECT_TRUE does
// not stop the test, so a mode text with a typo is reported here and the settings are still
// returned.
AdSettings settingsFor(const std::string& mode) {
    AdSettings settings;
    settings.placements = {{kRewarded, PlacementKind::Rewarded},
                           {kInterstitial, PlacementKind::Interstitial}};
    std::string error;
    EXPECT_TRUE(eng::parseAdMode(mode, settings, error)) << error;
    return settings;
}

class LocalAds : public ::testing::Test {
public:
    // Builds a new service each time, so a loop can call it once per case; the recorder is shared
    // and is not emptied here. The listener is added before initialize(), so events queued by
    // initialize() have a receiver at the first update.
    void start(const std::string& mode) {
        ads = std::make_unique<LocalAdService>(settingsFor(mode));
        ads->addListener(&recorder);
        ads->initialize("1234567", false);
    }
    // Runs frames of 1/60 s until the given time has passed.
    void advance(float seconds) {
        // Rounding keeps a quotient that lands just under a whole number from losing a frame: 0.1
        // s gives 6 frames, 5 s gives 300. A time of zero runs no update at all, so nothing is
        // delivered either.
        int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            ads->update(kFrame);
        }
    }
    // Goes six frames past the delay (1.6 s, 96 frames, in normal mode) and drops the ready
    // events, so a test starts with an empty record. A failed ASSERT leaves this helper but not
    // the test that called it.
    void becomeReady() {
        advance(ads->settings().readyDelay + 0.1f);
        ASSERT_TRUE(ads->isReady(kRewarded));
        recorder.take();
    }

    eng::LogCapture log;
    // Declared before the service, so it is destroyed after it: the service holds a plain pointer
    // to this listener.
    Recorder recorder;
    std::unique_ptr<LocalAdService> ads;
};

TEST_F(LocalAds, PlacementsBecomeReadyAfterTheDelay) {
    struct Case {
        const char* mode;
        float delay;
    };
    for (Case c : {Case{"normal", 1.5f}, Case{"delay=3.5", 3.5f}, Case{"fail,delay=0.25", 0.25f}}) {
        SCOPED_TRACE(c.mode);
        start(c.mode);
        EXPECT_TRUE(ads->isInitialized());
        // The checks sit six frames either side of the delay, so rounding in the summed frame
        // times cannot decide them. For 3.5 s that is 204 frames without readiness, then 12 more
        // to reach 3.6 s.
        advance(c.delay - 0.1f);
        EXPECT_FALSE(ads->isReady(kRewarded));
        EXPECT_FALSE(ads->isReady(kInterstitial));
        EXPECT_EQ(recorder.take(), Events{});
        advance(0.2f);
        EXPECT_TRUE(ads->isReady(kRewarded));
        EXPECT_TRUE(ads->isReady(kInterstitial));
        EXPECT_EQ(recorder.take(), (Events{"ready gotonextlevel", "ready rewardedVideo"}));
        advance(5.0f);
        EXPECT_EQ(recorder.take(), Events{}) << "readiness is reported once";
    }
}

TEST_F(LocalAds, InstantModeIsReadyAtOnceWithShortVideos) {
    start("instant");
    EXPECT_TRUE(ads->isReady(kRewarded)) << "ready without waiting for a frame";
    EXPECT_EQ(recorder.take(), Events{}) << "callbacks wait for update()";
    // A delta of zero delivers what is queued without moving any countdown.
    ads->update(0.0f);
    EXPECT_EQ(recorder.take(), (Events{"ready gotonextlevel", "ready rewardedVideo"}));
    ads->show(kRewarded);
    EXPECT_FLOAT_EQ(ads->overlayState().duration, 0.5f);
    advance(0.5f);
    EXPECT_TRUE(ads->close());
    ads->update(0.0f);
    // Instant mode has no loading delay, so the closed placement is ready again at once and its
    // event follows the finish in the same update.
    EXPECT_EQ(recorder.take(), (Events{"start rewardedVideo", "finish rewardedVideo finished",
                                       "ready rewardedVideo"}));
}

TEST_F(LocalAds, NeverModeIsNeverReadyAndShowFails) {
    start("never");
    advance(60.0f);
    EXPECT_FALSE(ads->isReady(kRewarded));
    EXPECT_FALSE(ads->isReady(kInterstitial));
    EXPECT_EQ(recorder.take(), Events{});
    ads->show(kRewarded);
    EXPECT_FALSE(ads->isShowing());
    // A refused show() answers with an error and then a finish, so a listener that waits just for
    // onAdsDidFinish still gets its reply.
    ads->update(kFrame);
    Events events = recorder.take();
    ASSERT_EQ(events.size(), 2u);
    // Searching back from position 0 can match just at the start, so this tests the prefix and
    // leaves the wording of the message open.
    EXPECT_EQ(events[0].rfind("error ", 0), 0u) << events[0];
    EXPECT_EQ(events[1], "finish rewardedVideo failed");
}

TEST_F(LocalAds, FailModeIsReadyButEveryShowFails) {
    start("fail");
    becomeReady();
    ads->show(kRewarded);
    EXPECT_FALSE(ads->isShowing());
    EXPECT_FALSE(ads->overlayState().showing);
    ads->update(kFrame);
    EXPECT_EQ(recorder.take(), (Events{"error the advert for 'rewardedVideo' failed to play",
                                       "finish rewardedVideo failed"}));
    // A failed show does not use the placement up: it needs no new loading and sends no second
    // ready event, unlike an advert that was shown and closed.
    EXPECT_TRUE(ads->isReady(kRewarded)) << "still offered, still failing";
}

TEST_F(LocalAds, ShowingWhatCannotBeShownReportsAnErrorThenFailed) {
    struct Case {
        const char* name;
        // The lambdas reach the fixture through a LocalAds&, which is why its members are public:
        // the test body is a derived class and could not use protected members through a reference
        // to the base.
        std::function<void(LocalAds&)> setUp;
        const char* placement;
    };
    const Case cases[] = {
        {"not initialized",
         [](LocalAds& t) {
             // Built by hand because start() would also call initialize(), the very step this case
             // leaves out.
             t.ads = std::make_unique<LocalAdService>(settingsFor("instant"));
             t.ads->addListener(&t.recorder);
         },
         kRewarded},
        {"not ready yet", [](LocalAds& t) { t.start("normal"); }, kRewarded},
        {"unknown placement", [](LocalAds& t) { t.start("instant"); }, "TryAgain"},
        {"another advert showing",
         [](LocalAds& t) {
             t.start("instant");
             t.ads->show(kInterstitial);
         },
         kRewarded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        // Flushes the ready and start events of the set-up without moving time, so "not ready yet"
        // stays true and the record below holds the refused show alone.
        ads->update(0.0f);
        recorder.take();
        bool wasShowing = ads->isShowing();
        ads->show(c.placement);
        EXPECT_EQ(recorder.take(), Events{}) << "show() does not call back before it returns";
        // Matters for the last case, where the interstitial is up: refusing the second advert must
        // not take down the first.
        EXPECT_EQ(ads->isShowing(), wasShowing);
        ads->update(kFrame);
        Events events = recorder.take();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].rfind("error ", 0), 0u) << events[0];
        EXPECT_NE(events[0].find(c.placement), std::string::npos) << events[0];
        EXPECT_EQ(events[1], "finish " + std::string(c.placement) + " failed");
    }
}

TEST_F(LocalAds, ARewardedVideoClosedEarlyIsSkippedAndWatchedToTheEndIsFinished) {
    struct Case {
        float watch;
        const char* result;
    };
    // With a five second video, 4.9 s is 294 frames and still counts as skipped, while 5.0 s is
    // 300 frames and lands exactly on the end, which must count as watched.
    for (Case c : {Case{0.0f, "skipped"}, Case{2.0f, "skipped"}, Case{4.9f, "skipped"},
                   Case{5.0f, "finished"}, Case{9.0f, "finished"}}) {
        SCOPED_TRACE(c.watch);
        start("normal");
        becomeReady();
        ads->show(kRewarded);
        EXPECT_TRUE(ads->isShowing());
        EXPECT_FALSE(ads->isReady(kRewarded));
        // With a watch time of 0 no frame runs, so the start event is still queued at close() and
        // arrives together with the finish in the update below.
        advance(c.watch);
        const eng::AdOverlayState& overlay = ads->overlayState();
        EXPECT_TRUE(overlay.showing);
        EXPECT_EQ(overlay.placementId, kRewarded);
        EXPECT_TRUE(overlay.isRewarded);
        EXPECT_TRUE(overlay.closable) << "a rewarded video can always be closed";
        EXPECT_FLOAT_EQ(overlay.duration, 5.0f);
        // The time left stops at zero: after 9 s it is 0, not -4. The tolerance covers rounding
        // summed over up to 540 frames.
        EXPECT_NEAR(overlay.secondsLeft, std::max(0.0f, 5.0f - c.watch), 1e-3f);
        EXPECT_TRUE(ads->isShowing()) << "it stays up until closed";

        EXPECT_TRUE(ads->close());
        EXPECT_FALSE(ads->isShowing());
        EXPECT_FALSE(ads->overlayState().showing);
        EXPECT_FALSE(ads->close()) << "nothing left to close";
        ads->update(kFrame);
        EXPECT_EQ(recorder.take(), (Events{"start rewardedVideo",
                                           std::string("finish rewardedVideo ") + c.result}));
    }
}

TEST_F(LocalAds, AFullScreenAdvertClosesOnlyOnceItsCountdownHasRunOut) {
    start("normal");
    becomeReady();
    ads->show(kInterstitial);
    advance(1.0f);
    EXPECT_FALSE(ads->overlayState().isRewarded);
    EXPECT_FALSE(ads->overlayState().closable);
    EXPECT_NEAR(ads->overlayState().secondsLeft, 4.0f, 1e-3f);
    EXPECT_FALSE(ads->close());
    advance(3.9f);
    EXPECT_FALSE(ads->overlayState().closable);
    EXPECT_FALSE(ads->close());
    EXPECT_TRUE(ads->isShowing());
    // The two refused close() calls queued nothing, so the start event stands alone.
    EXPECT_EQ(recorder.take(), Events{"start gotonextlevel"});

    // Completes 60 + 234 + 6 = 300 frames, the full five seconds, so the advert becomes closable
    // on this last step.
    advance(0.1f);
    EXPECT_TRUE(ads->overlayState().closable);
    EXPECT_EQ(ads->overlayState().secondsLeft, 0.0f);
    advance(2.0f);
    EXPECT_TRUE(ads->isShowing()) << "waits for the player to close it";
    EXPECT_TRUE(ads->close());
    ads->update(kFrame);
    EXPECT_EQ(recorder.take(), Events{"finish gotonextlevel finished"});
}

TEST_F(LocalAds, AClosedPlacementIsReadyAgainAfterTheDelay) {
    start("normal");
    becomeReady();
    ads->show(kRewarded);
    advance(5.0f);
    ads->close();
    ads->update(kFrame);
    recorder.take();
    EXPECT_FALSE(ads->isReady(kRewarded));
    EXPECT_TRUE(ads->isReady(kInterstitial)) << "the other placement was not used";
    // The 1.5 s delay runs again after closing: 1.3 s stays short of it and 1.6 s is past it. The
    // single frame that delivered the finish is smaller than either margin.
    advance(1.3f);
    EXPECT_FALSE(ads->isReady(kRewarded));
    advance(0.3f);
    EXPECT_TRUE(ads->isReady(kRewarded));
    EXPECT_EQ(recorder.take(), Events{"ready rewardedVideo"});
}

TEST_F(LocalAds, AutoCloseEndsTheAdvertWhenItsCountdownRunsOut) {
    start("instant,autoclose,length=2");
    // No update has run yet, so both ready events are still queued and the start event lines up
    // behind them.
    ads->show(kInterstitial);
    advance(1.9f);
    EXPECT_TRUE(ads->isShowing());
    // Brings the total to 126 frames, 2.1 s against a length of 2 s. The advert ends by itself and
    // reports "finished", as nobody called close().
    advance(0.2f);
    EXPECT_FALSE(ads->isShowing());
    EXPECT_EQ(recorder.take(), (Events{"ready gotonextlevel", "ready rewardedVideo",
                                       "start gotonextlevel", "finish gotonextlevel finished",
                                       "ready gotonextlevel"}));
}

TEST_F(LocalAds, InitializingAgainKeepsTheState) {
    start("normal");
    becomeReady();
    ads->initialize("1234567", false);
    EXPECT_TRUE(ads->isReady(kRewarded));
    // Twice the loading delay: had the second initialize() restarted loading, new ready events
    // would have arrived by now.
    advance(3.0f);
    EXPECT_EQ(recorder.take(), Events{});
}

TEST_F(LocalAds, WithoutAGameIdTheServiceDoesNotStart) {
    ads = std::make_unique<LocalAdService>(settingsFor("instant"));
    ads->addListener(&recorder);
    ads->initialize("", false);
    EXPECT_FALSE(ads->isInitialized());
    EXPECT_FALSE(ads->isReady(kRewarded));
    ads->update(kFrame);
    Events events = recorder.take();
    // One error and no finish, because no advert was asked for.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("error ", 0), 0u);
    EXPECT_TRUE(log.contains("game id", eng::LogLevel::Warning));
}

TEST_F(LocalAds, ARemovedListenerGetsNothingMoreEvenWhatWasQueued) {
    start("instant");
    Recorder other;
    ads->addListener(&other);
    ads->addListener(&other);
    ads->show(kRewarded);
    // Three events are queued for this listener by now. Removal takes effect at delivery, not at
    // queueing, so none of them reaches it.
    ads->removeListener(&recorder);
    ads->update(kFrame);
    EXPECT_EQ(recorder.take(), Events{});
    EXPECT_EQ(other.take(), (Events{"ready gotonextlevel", "ready rewardedVideo",
                                    "start rewardedVideo"}))
        << "added twice, called once";
    // One removal undoes both additions. The service then runs on with no listeners, and the
    // finish queued by close() goes to nobody.
    ads->removeListener(&other);
    advance(1.0f);
    ads->close();
    ads->update(kFrame);
    EXPECT_EQ(other.take(), Events{});
}

// Removes another listener, or calls show(), from inside its own callback.
class Meddler : public Recorder {
public:
    // Records the event before meddling, so the log keeps the delivery order. With a victim set,
    // every ready event repeats the removal, so the second one asks for a listener that is already
    // gone.
    void onAdsReady(const std::string& id) override {
        Recorder::onAdsReady(id);
        if (victim) {
            service->removeListener(victim);
        }
        if (showOnReady && id == kRewarded) {
            service->show(kRewarded);
            service->update(kFrame);  // a nested update delivers nothing
        }
    }
    // Not owned. It must be set before the first ready event if victim or showOnReady is used,
    // since the callback dereferences it unchecked.
    LocalAdService* service = nullptr;
    AdListener* victim = nullptr;
    bool showOnReady = false;
};

TEST_F(LocalAds, CallbacksMayChangeListenersAndShowWithoutReentrantDelivery) {
    ads = std::make_unique<LocalAdService>(settingsFor("instant"));
    Meddler meddler;
    meddler.service = ads.get();
    meddler.victim = &recorder;
    meddler.showOnReady = true;
    // The order is the point: the meddler has to be called first to remove the recorder before its
    // turn for the same event. start() would have registered the recorder first.
    ads->addListener(&meddler);
    ads->addListener(&recorder);
    ads->initialize("1", false);
    ads->update(kFrame);
    EXPECT_EQ(recorder.take(), Events{}) << "removed by the first callback before its turn";
    EXPECT_EQ(meddler.take(), (Events{"ready gotonextlevel", "ready rewardedVideo"}))
        << "the advert started from a callback is reported by a later update";
    EXPECT_TRUE(ads->isShowing());
    ads->update(kFrame);
    EXPECT_EQ(meddler.take(), Events{"start rewardedVideo"});
}

TEST_F(LocalAds, APlacementAddedLaterStartsLoading) {
    start("delay=1");
    // Added after initialize(), so its one second of loading counts from here; 1.1 s is enough.
    ads->setPlacement("TryAgain", PlacementKind::Interstitial);
    advance(1.1f);
    EXPECT_TRUE(ads->isReady("TryAgain"));
    ads->show("TryAgain");
    EXPECT_FALSE(ads->overlayState().isRewarded);
}

TEST_F(LocalAds, BadFrameDeltasDoNotMoveTime) {
    start("normal");
    for (float bad : {-1.0f, std::nanf(""), -INFINITY}) {
        ads->update(bad);
    }
    EXPECT_FALSE(ads->isReady(kRewarded));
    // Also shows that the bad deltas left no trace: an added -1 would put readiness off to 2.5 s,
    // and a NaN in the countdown would stay there and fail every later ordering comparison.
    advance(1.6f);
    EXPECT_TRUE(ads->isReady(kRewarded));
}

}  // namespace
