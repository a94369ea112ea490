/*
 * Forwards a component's enabled changes and routine calls to the world its object lives in;
 * without an owner or a world, the flag is still stored but routine calls do nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/World.h"

namespace eng {

void Component::setEnabled(bool enabled) {
    // Setting the same value again stops here, so the world is told only of real changes.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_ && owner_->world()) owner_->world()->enabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

RoutineId Component::startRoutine(Routine routine) {
    if (!owner_ || !owner_->world()) return {};
    return owner_->world()->startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    if (owner_ && owner_->world()) owner_->world()->stopRoutine(id);
}

void Component::stopAllRoutines() {
    if (owner_ && owner_->world()) owner_->world()->stopRoutinesOf(*this);
}

}  // namespace eng
