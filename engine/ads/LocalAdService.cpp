/*
 * Simulates adverts with countdowns and queued reports. initialize starts each placement loading,
 * update counts it down to ready, show moves it into the overlay, and closing the overlay starts
 * the loading again. Every report goes through pending_, and only update hands them out, after it
 * has advanced the timers. The state is shared without locks, so all calls belong on one thread.
 */
#include "engine/ads/LocalAdService.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {
namespace {
// Frame deltas summed in floating point leave crumbs; below this a countdown has run out.
constexpr double kTimeEpsilon = 1e-4;
}  // namespace

// Copies the placements into working records; nothing loads until initialize.
LocalAdService::LocalAdService(AdSettings settings) : settings_(std::move(settings)) {
    for (const auto& [id, kind] : settings_.placements) {
        placements_.push_back({id, kind});
    }
}

void LocalAdService::addListener(AdListener* listener) {
    if (listener && !isListening(listener)) {
        listeners_.push_back(listener);
    }
}

void LocalAdService::removeListener(AdListener* listener) {
    // Queued reports stay in place; deliver checks the list again before each call, which is what
    // keeps a removed listener from hearing them.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

bool LocalAdService::isListening(AdListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

void LocalAdService::setPlacement(const std::string& placementId, PlacementKind kind) {
    // Kept in step with placements_ because settings() exposes this map.
    settings_.placements[placementId] = kind;
    if (Placement* existing = find(placementId)) {
        // Loading progress is untouched, and an advert already on screen keeps the kind that
        // show() copied into the overlay.
        existing->kind = kind;
        return;
    }
    // May reallocate the vector, so a Placement pointer from find() must not be held across this
    // call.
    placements_.push_back({placementId, kind});
    if (initialized_) {
        startLoading(placements_.back());
    }
}

void LocalAdService::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) {
        return;  // every level scene asks again; the service keeps its state
    }
    if (gameId.empty()) {
        logWarning("advertising: cannot initialize without a game id");
        // initialized_ stays false here, so a later call with a game id can still start the
        // service.
        pending_.push_back({EventType::Error, "cannot initialize advertising without a game id"});
        return;
    }
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    logInfo("advertising: local stand-in service started (" + describe(settings_) +
            (testMode ? ", test mode" : "") + ")");
    if (placements_.empty()) {
        logWarning("advertising: no placements are set up, so no advert can be shown");
    }
    for (Placement& placement : placements_) {
        startLoading(placement);
    }
}

bool LocalAdService::isReady(const std::string& placementId) const {
    const Placement* placement = find(placementId);
    return initialized_ && placement && placement->ready;
}

void LocalAdService::show(const std::string& placementId) {
    if (!initialized_) {
        failShow(placementId, "cannot show '" + placementId + "': advertising is not initialized");
        return;
    }
    if (overlay_.showing) {
        failShow(placementId, "cannot show '" + placementId + "': another advert is showing");
        return;
    }
    Placement* placement = find(placementId);
    if (!placement) {
        failShow(placementId, "cannot show '" + placementId + "': no such placement");
        return;
    }
    if (!placement->ready) {
        failShow(placementId, "cannot show '" + placementId + "': it is not ready");
        return;
    }
    // Checked after readiness, so this mode still goes through normal loading. The placement stays
    // ready, and each further show fails the same way.
    if (settings_.mode == AdMode::Fail) {
        failShow(placementId, "the advert for '" + placementId + "' failed to play");
        return;
    }
    // The placement cannot be ready again until finishShow reloads it.
    placement->ready = false;
    bool rewarded = placement->kind == PlacementKind::Rewarded;
    float length = rewarded ? settings_.rewardedLength : settings_.interstitialLength;
    secondsLeft_ = length;
    overlay_.showing = true;
    overlay_.placementId = placementId;
    overlay_.isRewarded = rewarded;
    overlay_.duration = length;
    overlay_.secondsLeft = length;
    // Covers a full-screen advert of length 0, which can be closed before the first update.
    overlay_.closable = rewarded || secondsLeft_ <= kTimeEpsilon;
    pending_.push_back({EventType::Started, placementId});
}

bool LocalAdService::close() {
    if (!overlay_.showing || !overlay_.closable) {
        return false;
    }
    // A rewarded advert closed 2 s into 5 s has 3 s left and counts as skipped. A full-screen one
    // is closable only at the end, so it finishes.
    finishShow(secondsLeft_ > kTimeEpsilon ? ShowResult::Skipped : ShowResult::Finished);
    return true;
}

void LocalAdService::update(float dt) {
    // The dt of a nested call is dropped, so time is not counted twice within a frame.
    if (inDelivery_) {
        return;  // called from inside a callback: the outer update is still delivering
    }
    double step = dt > 0.0f ? dt : 0.0;  // also turns NaN into 0
    if (initialized_) {
        // Runs before the overlay step, so a placement whose advert closes below starts its full
        // delay with the next update. With a delay of 1.5 and steps of 0.5, it becomes ready on
        // the third update.
        for (Placement& placement : placements_) {
            if (!placement.loading) {
                continue;
            }
            placement.secondsToReady -= step;
            if (placement.secondsToReady <= kTimeEpsilon) {
                placement.loading = false;
                placement.ready = true;
                pending_.push_back({EventType::Ready, placement.id});
            }
        }
    }
    if (overlay_.showing) {
        secondsLeft_ = std::max(0.0, secondsLeft_ - step);
        if (secondsLeft_ <= kTimeEpsilon) {
            // Snapping to exactly 0 is what makes the == 0.0 comparisons below reliable.
            secondsLeft_ = 0.0;
        }
        overlay_.secondsLeft = static_cast<float>(secondsLeft_);
        overlay_.closable = overlay_.isRewarded || secondsLeft_ == 0.0;
        if (settings_.autoClose && secondsLeft_ == 0.0) {
            // Queued before the swap, so this report goes out in the same update.
            finishShow(ShowResult::Finished);
        }
    }

    // Reports caused by the callbacks themselves wait in pending_ for the next update.
    delivering_.swap(pending_);
    // Callbacks append to pending_, never to delivering_, so the loop's iterators stay valid.
    inDelivery_ = true;
    for (const Event& event : delivering_) {
        deliver(event);
    }
    inDelivery_ = false;
    // Must be empty before the next swap, or these events would return to pending_ and be
    // delivered again.
    delivering_.clear();
}

// The copy is taken afresh for each event, so a listener added in a callback misses the current
// event but receives the later ones in the same batch.
void LocalAdService::deliver(const Event& event) {
    // A callback may add or remove listeners; walk a copy and skip any removed meanwhile.
    snapshot_ = listeners_;
    for (AdListener* listener : snapshot_) {
        if (!isListening(listener)) {
            continue;
        }
        switch (event.type) {
            case EventType::Ready: listener->onAdsReady(event.text); break;
            case EventType::Error: listener->onAdsDidError(event.text); break;
            case EventType::Started: listener->onAdsDidStart(event.text); break;
            case EventType::Finished: listener->onAdsDidFinish(event.text, event.result); break;
        }
    }
}

// Error comes first and carries only the message; the Finished report that follows names the
// placement.
void LocalAdService::failShow(const std::string& placementId, const std::string& message) {
    pending_.push_back({EventType::Error, message});
    pending_.push_back({EventType::Finished, placementId, ShowResult::Failed});
}

void LocalAdService::finishShow(ShowResult result) {
    // Copied first because resetting the overlay clears the id.
    std::string placementId = overlay_.placementId;
    overlay_ = AdOverlayState{};
    secondsLeft_ = 0.0;
    // Queued before loading restarts, so with a delay of 0 listeners hear Finished and then Ready.
    pending_.push_back({EventType::Finished, placementId, result});
    if (Placement* placement = find(placementId)) {
        startLoading(*placement);
    }
}

// Discards earlier progress and starts the full delay again. In Never mode both flags stay false,
// so update skips the placement and it never becomes ready.
void LocalAdService::startLoading(Placement& placement) {
    placement.ready = false;
    placement.loading = false;
    if (settings_.mode == AdMode::Never) {
        return;
    }
    if (settings_.readyDelay <= kTimeEpsilon) {
        // isReady() turns true at once, while onAdsReady still waits for delivery.
        placement.ready = true;
        pending_.push_back({EventType::Ready, placement.id});
        return;
    }
    placement.loading = true;
    placement.secondsToReady = settings_.readyDelay;
}

// Ids are unique, since they come from map keys and setPlacement reuses an existing record, so the
// first match is the only one.
LocalAdService::Placement* LocalAdService::find(const std::string& placementId) {
    for (Placement& placement : placements_) {
        if (placement.id == placementId) {
            return &placement;
        }
    }
    return nullptr;
}

const LocalAdService::Placement* LocalAdService::find(const std::string& placementId) const {
    for (const Placement& placement : placements_) {
        if (placement.id == placementId) {
            return &placement;
        }
    }
    return nullptr;
}

}  // namespace eng
