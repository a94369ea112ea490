/*
 * Runs queued work on a small set of background threads and returns each result through a future.
 * Posting adds a thread only when none is idle and the limit allows it; settling lowers that limit
 * to one, and the first thread carries on alone. One mutex guards the queue, the flags and the
 * idle count, and the work itself runs outside it.
 */
#include "engine/render/Rasteriser.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace eng {

// The flag is set under the mutex so that no thread can miss it between testing its condition and
// going to sleep.
Rasteriser::~Rasteriser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

size_t Rasteriser::startThreads() {
    // Leaves a processor to the main thread and one to the graphics driver where there are few.
    unsigned n = std::thread::hardware_concurrency();
#if defined(__linux__)
    // Counts the processors this process may use, not those of the machine: restricted to 2 of 16,
    // it gets one thread.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return n >= 6 ? 3 : n >= 4 ? 2 : 1;
}

std::future<void*> Rasteriser::post(std::function<void*()> work) {
    std::packaged_task<void*()> task(std::move(work));
    std::future<void*> result = task.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        const size_t wanted = settled_ ? 1 : startThreads();
        if (idle_ == 0 && threads_.size() < wanted) {
            // Ended threads stay in the list until the destructor joins them, so after settle()
            // index 0 is not handed out twice.
            const size_t index = threads_.size();
            threads_.emplace_back([this, index] { run(index); });
        }
    }
    wake_.notify_one();
    return result;
}

void Rasteriser::settle() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        settled_ = true;
    }
    wake_.notify_all();  // the extra threads of the start end
}

void Rasteriser::run(size_t index) {
#if defined(__linux__)
    // Below the main thread: a frame goes first, the images wait.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    for (;;) {
        std::packaged_task<void*()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this, index] { return stop_ || (settled_ && index > 0) || !queue_.empty(); });
            --idle_;
            // Tested before the queue is touched, so a stopping or surplus thread leaves waiting
            // work behind; after settle() the first thread takes it.
            if (stop_ || (settled_ && index > 0)) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run without the lock, so posting does not wait for an image. An exception thrown by the
        // work ends up in its future, not in this loop.
        task();
    }
}

}  // namespace eng
