// Configure-time guard: an eagerly started coroutine with a parameter must keep its promise
// intact. Exits non-zero on compilers that overwrite it (Debian 12's g++ 12.2 does).
#include <coroutine>

struct Routine {
  struct promise_type {
    float wait = 0;
    bool done = false;
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { done = true; return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> h;
};

Routine count(int step, int* total) {
  for (int i = 0; i < 4; i++) {
    *total += step;
    co_await std::suspend_always{};
  }
}

int main() {
  int total = 0;
  Routine r = count(7, &total);
  bool bad = r.h.promise().done;
  r.h.resume();
  bad = bad || r.h.promise().done || total != 14;
  r.h.destroy();
  return bad ? 1 : 0;
}
