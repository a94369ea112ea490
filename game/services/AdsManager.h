#pragma once
// The level scene's link to the advertising service: starts it, shows the full-screen adverts
// the run controller asks for, shows the rewarded video behind the defeat screen's revive
// button, and revives the ball when that video was watched to the end.
//
// Each level scene holds its own manager; it takes `instance` at creation (the previous scene's
// one went with its scene) and listens to the service from scene start until it is destroyed.
// The service's reports arrive from AdService::update() on the main thread.
#include <string>

#include "engine/ads.h"
#include "engine/core.h"
#include "shared/Facts.h"

namespace eng {
class AdService;
}

class AdsManager : public eng::Component, public eng::AdListener {
public:
    static eng::Instance<AdsManager> instance;

    AdsManager();
    ~AdsManager() override;

    // The notice that no video is ready.
    eng::ObjectHandle AdsNotReady;

    void onCreate() override;
    void onSceneStart() override;
    void onDestroy() override;

    // Asks the service to show a placement, ready or not.
    void DisplayInterstitialAD(std::string interstitialAdsID);
    // The defeat screen's revive button.
    void ShowRewardedVideo();
    // Shows AdsNotReady for two seconds.
    eng::Routine AdsNotReadyAppear();

    void onAdsReady(const std::string& placementId) override;
    void onAdsDidError(const std::string& message) override;
    void onAdsDidStart(const std::string& placementId) override;
    void onAdsDidFinish(const std::string& placementId, eng::ShowResult result) override;

    // The game's identifier with the advertising service for this deployment. The app sets it
    // at start-up from the environment and its settings; until then the placeholder is used.
    static void setDeploymentGameId(std::string gameId);
    static const std::string& deploymentGameId();

    const std::string& gameId() const { return GooglePlay_ID; }
    const std::string& rewardedPlacement() const { return myPlacementId; }

private:
    eng::AdService* service() const;
    void stopListening();

    std::string GooglePlay_ID;
    bool TestMode = false;
    std::string myPlacementId = facts::kRewardedPlacement;

    eng::AdService* listeningTo_ = nullptr;
};
