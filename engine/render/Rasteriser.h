#pragma once
// Threads below the game's own priority that run rasterisations in the order they were asked
// for: on a busy processor a frame goes first, the images wait. Until settle() is called
// (once the first scene has all its images) there are a few: nothing but that scene's black fade
// is on screen then, and images made side by side show it sooner where processors are free.
// After it, one: a scene's images are then made one after another beside the frames, instead of
// a thread each all at once, which crowded the main thread and the graphics driver's threads off
// the processor for the frames they took.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class Rasteriser {
public:
    Rasteriser() = default;
    // Waits for the work under way; work still queued is dropped (its future is broken).
    ~Rasteriser();
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    // Queues work that makes an image (an SDL_Surface*, or null). Threads start as work comes.
    std::future<void*> post(std::function<void*()> work);
    // From now on one thread makes images, the others end once their image is made.
    void settle();
    // Threads while the first scene's images are made: up to 3, fewer on few processors.
    static size_t startThreads();

private:
    void run(size_t index);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void*()>> queue_;
    bool stop_ = false;
    bool settled_ = false;  // one thread from now on (under mutex_)
    std::vector<std::thread> threads_;
    size_t idle_ = 0;  // threads waiting for work (under mutex_)
};

}  // namespace eng
