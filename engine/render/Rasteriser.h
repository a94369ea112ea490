#pragma once
// One thread, at a lower priority than the game's own, that runs rasterisations in the order
// they were asked for. A scene's images are then made one after another beside the frames,
// instead of a thread each all at once, which crowded the main thread and the graphics
// driver's threads off the processor for the frames they took.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace eng {

class Rasteriser {
public:
    Rasteriser() = default;
    // Waits for the work under way; work still queued is dropped (its future is broken).
    ~Rasteriser();
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    // Queues work that makes an image (an SDL_Surface*, or null). The thread starts with the
    // first work.
    std::future<void*> post(std::function<void*()> work);

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void*()>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace eng
