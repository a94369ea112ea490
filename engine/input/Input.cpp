/*
 * Reads one frame of input from the backend and keeps the previous one, so presses and releases
 * show as the difference between the two. It also translates keys to names and back.
 */
#include "engine/input/Input.h"

#include "engine/core/World.h"
#include "engine/input/InputRecorder.h"

namespace eng {

namespace {
constexpr std::string_view kKeyNames[] = {"Escape", "F11", "F3", "Space", "Enter"};
// The names are indexed by the key's value, so they must follow the order of Key; a missing one
// stops the build.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
}  // namespace

std::string_view keyName(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : std::string_view("?");
}

bool keyFromName(std::string_view name, Key& out) {
    for (size_t i = 0; i < std::size(kKeyNames); ++i) {
        if (kKeyNames[i] == name) {
            out = static_cast<Key>(i);
            return true;
        }
    }
    return false;
}

void Input::install(World& world) {
    world.addSystem(this);
    world.setService<Input>(this);
}

void Input::update() {
    previous_ = current_;
    InputFrame next;
    next.pointer = current_.pointer;  // a backend that reports no position keeps the last one
    if (backend_) backend_->poll(next);
    if (next.touches < 0) next.touches = 0;
    current_ = next;
    ++frames_;
    if (pointerDown()) pressPosition_ = current_.pointer;
    if (recorder_) recorder_->record(current_);
}

}  // namespace eng
