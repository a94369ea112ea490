#pragma once
// A stand-in advertising service that runs inside the game: placements become ready after a
// delay, and a shown advert is a full-screen panel with a countdown that the app draws from
// overlayState() and closes through close(). Its behaviour is set by AdSettings (see
// parseAdMode), so runs and tests can ask for adverts that are never ready, that fail, or that
// are ready at once.
//
// After an advert closes its placement loads again: it is ready once more readyDelay seconds
// later (reported by onAdsReady).
#include <string>
#include <vector>

#include "engine/ads/AdService.h"
#include "engine/ads/AdSettings.h"

namespace eng {

// What the overlay shows while an advert plays.
struct AdOverlayState {
    bool showing = false;
    std::string placementId;
    bool isRewarded = false;
    float duration = 0.0f;     // the advert's full length in seconds
    float secondsLeft = 0.0f;  // countdown; 0 once the advert has played to its end
    bool closable = false;     // close() would close it now
};

class LocalAdService : public AdService {
public:
    explicit LocalAdService(AdSettings settings = {});

    void addListener(AdListener* listener) override;
    void removeListener(AdListener* listener) override;
    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placementId) const override;
    void show(const std::string& placementId) override;
    bool isShowing() const override { return overlay_.showing; }
    void update(float dt) override;

    // The overlay's close button (or Escape). A rewarded advert closes at any time, as skipped
    // before its end; a full-screen one only once its countdown has run out. Returns whether the
    // advert closed; its onAdsDidFinish comes with the next update().
    bool close();
    const AdOverlayState& overlayState() const { return overlay_; }

    // Adds or changes a placement. One added after initialize starts loading at once.
    void setPlacement(const std::string& placementId, PlacementKind kind);
    const AdSettings& settings() const { return settings_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }

private:
    struct Placement {
        std::string id;
        PlacementKind kind = PlacementKind::Interstitial;
        bool ready = false;
        bool loading = false;
        double secondsToReady = 0.0;
    };
    enum class EventType { Ready, Error, Started, Finished };
    struct Event {
        EventType type;
        std::string text;  // placement id, or the error message
        ShowResult result = ShowResult::Failed;
    };

    Placement* find(const std::string& placementId);
    const Placement* find(const std::string& placementId) const;
    void startLoading(Placement& placement);
    void failShow(const std::string& placementId, const std::string& message);
    void finishShow(ShowResult result);
    void deliver(const Event& event);
    bool isListening(AdListener* listener) const;

    AdSettings settings_;
    std::vector<Placement> placements_;
    std::vector<AdListener*> listeners_;
    std::vector<Event> pending_;
    std::vector<Event> delivering_;
    std::vector<AdListener*> snapshot_;
    AdOverlayState overlay_;
    double secondsLeft_ = 0.0;
    bool initialized_ = false;
    bool inDelivery_ = false;
    bool testMode_ = false;
    std::string gameId_;
};

}  // namespace eng
