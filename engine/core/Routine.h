#pragma once
// Frame routines: C++20 coroutines owned by a component.
//
//   eng::Routine fadeIn(float seconds) {          // parameters by value: a reference would
//       for (...) { ...; co_await eng::nextFrame(); }   // dangle after the first suspend
//       co_await eng::waitSeconds(0.5f);
//       co_await otherRoutine();                   // runs a nested routine to its end
//   }
//   component.startRoutine(fadeIn(1.0f));
//
// Calling a routine function runs its first step at once, inside the call (up to the first
// co_await). `nextFrame()` resumes it in the routine phase of the next frame; `waitSeconds(s)`
// resumes it in the first routine phase at which s seconds of game time have passed. A routine
// ends when it returns, when its owner's object is destroyed or deactivated, when the owner
// stops it, or when its scene is replaced. Hold objects through handles across a suspend.
#include <coroutine>
#include <cstdint>
#include <exception>

namespace eng {

enum class RoutineWait : uint8_t { None, Frame, Seconds, Child };

class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        float seconds = 0.0f;
        std::coroutine_handle<promise_type> child{};
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool done() const { return !handle_ || handle_.promise().done; }
    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // co_await on a routine waits for it to finish; the awaiting routine owns it meanwhile.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.promise().done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> parent) noexcept {
            parent.promise().wait = RoutineWait::Child;
            parent.promise().child = child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{handle_}; }

private:
    Handle handle_{};
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::Frame; }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline WaitSeconds waitSeconds(float s) { return {s}; }

// Identifies a started routine so its owner can stop it.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace eng
