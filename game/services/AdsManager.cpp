/*
 * Links the scene to the advertising service and turns a fully watched rewarded video into a
 * revive. ShowRewardedVideo only asks for the video; the outcome comes back later through
 * onAdsDidFinish, where the revive happens. The game id is shared by the whole process and copied
 * when a manager is constructed, so it must be set before then to take effect.
 */
#include "game/services/AdsManager.h"

#include <optional>
#include <utility>

#include "engine/ads.h"
#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"
#include "game/services/AudioManager.h"

eng::Instance<AdsManager> AdsManager::instance;

ENG_REGISTER_COMPONENT(AdsManager, [](auto& t) {
    t.field("AdsNotReady", &AdsManager::AdsNotReady);
    t.method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
});

namespace {

// A function-local static is built on first use, so the id can be set or read during start-up
// whatever order the source files' statics are initialised in.
std::optional<std::string>& configuredGameId() {
    static std::optional<std::string> id;
    return id;
}

}  // namespace

void AdsManager::setDeploymentGameId(std::string gameId) { configuredGameId() = std::move(gameId); }

// The first read without a configured id stores the default. A later setDeploymentGameId still
// replaces it, but managers already built keep their own copy.
const std::string& AdsManager::deploymentGameId() {
    auto& id = configuredGameId();
    // Configuration is the app's to read (App::start); the game never looks at the environment.
    if (!id) id = eng::kDefaultAdGameId;
    return *id;
}

AdsManager::AdsManager() : GooglePlay_ID(deploymentGameId()) {}

AdsManager::~AdsManager() {
    // A world torn down as a whole removes objects without onDestroy; never leave the service
    // holding a dangling listener.
    stopListening();
}

eng::AdService* AdsManager::service() const { return world().service<eng::AdService>(); }

void AdsManager::onCreate() { instance.claim(this); }

void AdsManager::onSceneStart() {
    eng::AdService* ads = service();
    if (!ads) {
        eng::logWarning("AdsManager: no advertising service; adverts are off");
        return;
    }
    // Registered before initialize, so that a report raised during initialisation already finds
    // its listener.
    ads->addListener(this);
    listeningTo_ = ads;
    ads->initialize(GooglePlay_ID, TestMode);
    eng::logInfo("Ads initialize successfully");
}

void AdsManager::onDestroy() { stopListening(); }

// Uses the pointer saved at scene start instead of asking the world again, since the destructor
// comes here too. Clearing it makes the second call, from the destructor after onDestroy, do
// nothing.
void AdsManager::stopListening() {
    if (listeningTo_) listeningTo_->removeListener(this);
    listeningTo_ = nullptr;
}

void AdsManager::DisplayInterstitialAD(std::string interstitialAdsID) {
    if (eng::AdService* ads = service()) ads->show(interstitialAdsID);
}

void AdsManager::ShowRewardedVideo() {
    if (AudioManager::instance) AudioManager::instance->Play(facts::sound::kButtonClick);
    eng::AdService* ads = service();
    if (ads && ads->isReady(myPlacementId)) {
        ads->show(myPlacementId);
        return;
    }
    startRoutine(AdsNotReadyAppear());
    eng::logInfo("Rewarded video is not ready at the moment! Please try again later!");
}

// The handle is copied into the routine and tested again after the wait, because the notice may
// have been destroyed in those two seconds. Nothing after the wait reads this manager's fields.
eng::Routine AdsManager::AdsNotReadyAppear() {
    eng::ObjectHandle notice = AdsNotReady;
    if (notice) notice->setActive(true);
    co_await eng::waitSeconds(2.0f);
    if (notice) notice->setActive(false);
}

void AdsManager::onAdsReady(const std::string&) {}

void AdsManager::onAdsDidError(const std::string& message) { eng::logInfo(message); }

void AdsManager::onAdsDidStart(const std::string&) {}

void AdsManager::onAdsDidFinish(const std::string& placementId, eng::ShowResult result) {
    switch (result) {
        case eng::ShowResult::Failed:
            eng::logWarning("The ad did not finish due to an error.");
            break;
        case eng::ShowResult::Skipped:
            eng::logWarning("You DONT Get A Reward");
            break;
        case eng::ShowResult::Finished:
            eng::logWarning("You Get A Reward");
            // Other placements, such as interstitials, also report Finished here and must not
            // revive the ball.
            if (placementId == myPlacementId && GameControl::instance) {
                GameControl::instance->playerRevived();
            }
            break;
    }
}
