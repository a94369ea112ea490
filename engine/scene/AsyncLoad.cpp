/*
 * Turns a background load's state into a progress figure, asking the loader only while it is
 * building.
 */
#include "engine/scene/AsyncLoad.h"

#include "engine/scene/SceneLoader.h"

namespace eng {

AsyncLoad::AsyncLoad(int index, std::string name, std::unique_ptr<SceneLoader> loader)
    : index_(index), name_(std::move(name)), loader_(std::move(loader)) {}

// Defined here because destroying loader_ needs the full SceneLoader type, which the header only
// declares.
AsyncLoad::~AsyncLoad() = default;

float AsyncLoad::progress() const {
    switch (state_) {
        case State::Queued:
            return 0.0f;
        case State::Building:
            return 0.9f * loader_->fraction();
        case State::Ready:
            return 0.9f;
        case State::Done:
            return 1.0f;
        case State::Failed:
            return failedAt_;
    }
    return 0.0f;
}

}  // namespace eng
