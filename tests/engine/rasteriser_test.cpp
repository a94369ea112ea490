// The rasteriser's threads: several while the first scene's images are made, then one; always
// below the game's priority, so that a frame on screen goes first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/render/Rasteriser.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// Work that holds its thread for a while and notes how many ran at once and at what niceness.
struct Probe {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> nice{-100};

    std::function<void*()> work() {
        return [this]() -> void* {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
#if defined(__linux__)
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#endif
            std::this_thread::sleep_for(30ms);
            --running;
            return this;
        };
    }
};

void runAll(eng::Rasteriser& r, Probe& p, int n) {
    std::vector<std::future<void*>> done;
    for (int i = 0; i < n; ++i) done.push_back(r.post(p.work()));
    for (auto& f : done) ASSERT_EQ(f.get(), &p);
}

TEST(Rasteriser, SeveralThreadsAtTheStartThenOneAllBelowTheGamesPriority) {
#if defined(__linux__)
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#endif
    eng::Rasteriser r;
    Probe start;
    runAll(r, start, 6);
    EXPECT_EQ(start.most.load(), static_cast<int>(eng::Rasteriser::startThreads()));
#if defined(__linux__)
    EXPECT_GT(start.nice.load(), own) << "below the game's priority";
#endif

    r.settle();
    Probe later;
    runAll(r, later, 6);
    EXPECT_EQ(later.most.load(), 1) << "after the start, one image at a time";
#if defined(__linux__)
    EXPECT_GT(later.nice.load(), own) << "after the start, below the game's priority";
#endif
}

}  // namespace
