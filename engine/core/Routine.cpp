/*
 * Handles how a coroutine frame ends: exceptions are logged rather than passed to whoever resumed
 * it, and the frame is destroyed by the Routine that still holds its handle.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace eng {

void Routine::promise_type::unhandled_exception() {
    // A throwing routine ends; the game keeps running.
    try {
        throw;
    } catch (const std::exception& e) {
        logError(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        logError("routine ended by an unknown exception");
    }
    done = true;
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held until now would leak if its handle were just overwritten.
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

}  // namespace eng
