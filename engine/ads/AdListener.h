#pragma once
// What the advertising service reports to the game.
#include <string>

namespace eng {

// How a shown advert ended.
enum class ShowResult { Failed, Skipped, Finished };

const char* toString(ShowResult result);

// Receives the advertising service's reports. Every callback arrives on the main thread from
// AdService::update(), never from inside a call the game makes on the service.
class AdListener {
public:
    virtual ~AdListener() = default;
    // A placement can be shown now.
    virtual void onAdsReady(const std::string& placementId) = 0;
    // Something went wrong; the message is meant for the developer log.
    virtual void onAdsDidError(const std::string& message) = 0;
    // A placement's advert is now covering the screen.
    virtual void onAdsDidStart(const std::string& placementId) = 0;
    // A show request ended: the advert closed, or it could not be shown at all (Failed).
    virtual void onAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

}  // namespace eng
