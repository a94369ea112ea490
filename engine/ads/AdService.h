#pragma once
// The advertising service: video adverts in named placements, rewarded or full-screen.
//
// Delivery of callbacks: every report (ready, error, started, finished) is queued when it
// happens and handed to the listeners by the next update(), in the order the events happened.
// So show() never calls back before it returns, even when it fails at once, and a listener may
// call show(), addListener() or removeListener() from inside a callback: whatever that causes is
// delivered by a later update(). A listener removed before delivery receives nothing more,
// including reports that were already queued.
#include <string>

#include "engine/ads/AdListener.h"

namespace eng {

class AdService {
public:
    virtual ~AdService() = default;

    // Listeners are not owned; one added twice is called once. Remove before destroying it.
    virtual void addListener(AdListener* listener) = 0;
    virtual void removeListener(AdListener* listener) = 0;

    // Starts the service; placements become ready some time later. Calling it again (each level
    // scene does) keeps the state the service already has.
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;

    // True when the placement's advert can be shown now.
    virtual bool isReady(const std::string& placementId) const = 0;
    // Shows the placement's advert full screen. Ends with onAdsDidFinish for that placement:
    // Failed (after onAdsDidError) when it cannot be shown, otherwise when the advert closes.
    virtual void show(const std::string& placementId) = 0;
    // True while an advert covers the screen.
    virtual bool isShowing() const = 0;

    // Advances the service by dt seconds of real time and delivers queued callbacks. The app
    // calls it once per frame on the main thread.
    virtual void update(float dt) = 0;
};

}  // namespace eng
