#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/SpriteRef.h"
#include "engine/scene/SceneLoader.h"

namespace eng {

namespace {
double nowMs() { return SceneManager::steadyNowMs(); }
}  // namespace

double SceneManager::steadyNowMs() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

SceneManager::SceneManager(World& world, std::string assetRoot)
    : world_(world), assetRoot_(std::move(assetRoot)), self_(std::make_shared<SceneManager*>(this)) {
    world_.addSystem(this);
    world_.setService<SceneManager>(this);
}

SceneManager::~SceneManager() {
    *self_ = nullptr;
    world_.removeSystem(this);
    if (world_.service<SceneManager>() == this) world_.setService<SceneManager>(nullptr);
}

bool SceneManager::loadBuildList(const std::string& file) {
    std::string error;
    auto list = BuildList::load(file, assetRoot_, error);
    if (!list) {
        logError(error);
        return false;
    }
    buildList_ = std::move(*list);
    return true;
}

std::string SceneManager::sceneNameAt(int index) const {
    const BuildListEntry* e = buildList_.at(index);
    return e ? e->name : std::string();
}

int SceneManager::indexOf(std::string_view name) const {
    const BuildListEntry* e = buildList_.find(name);
    return e ? e->index : -1;
}

const BuildListEntry* SceneManager::entryOrLog(int index) const {
    const BuildListEntry* e = buildList_.at(index);
    if (!e) {
        logError("scene " + std::to_string(index) + " is not in the build list (it holds " +
                 (sceneCount() == 0 ? std::string("no scenes") : "0 to " + std::to_string(sceneCount() - 1)) +
                 "); the current scene stays");
    }
    return e;
}

const BuildListEntry* SceneManager::entryOrLog(std::string_view name) const {
    const BuildListEntry* e = buildList_.find(name);
    if (!e) logError("scene '" + std::string(name) + "' is not in the build list; the current scene stays");
    return e;
}

void SceneManager::swapIn(const BuildListEntry& entry, std::vector<std::unique_ptr<SceneObject>> roots,
                          double buildMs) {
    const double start = nowMs();
    world_.loadScene(entry.index, entry.name, [&roots](World& w) {
        for (auto& r : roots) w.adopt(std::move(r));
    });
    lastSwapEndMs_ = nowMs();
    lastSwapMs_ = buildMs + (lastSwapEndMs_ - start);
    ++swapCount_;
    if (lastSwapMs_ > longestSwapMs_) longestSwapMs_ = lastSwapMs_;
}

bool SceneManager::loadScene(std::string_view name) {
    const BuildListEntry* e = entryOrLog(name);
    return e && loadScene(e->index);
}

bool SceneManager::loadScene(int index) {
    const BuildListEntry* e = entryOrLog(index);
    if (!e) return false;
    const double start = nowMs();
    SceneLoader loader(e->file, assetRoot_);
    if (!loader.loadAll()) {
        logError(loader.error());
        return false;
    }
    auto roots = std::make_shared<std::vector<std::unique_ptr<SceneObject>>>(loader.takeRoots());
    std::weak_ptr<SceneManager*> self = self_;
    BuildListEntry entry = *e;
    const double buildMs = nowMs() - start;
    world_.requestSceneChange([self, roots, entry, buildMs](World&) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        SceneManager& m = **alive;
        m.cancelLoads(nullptr);
        m.swapIn(entry, std::move(*roots), buildMs);
    });
    return true;
}

bool SceneManager::checkEveryScene(int first, int& failedIndex) const {
    return checkScenes(buildList_, assetRoot_, first, failedIndex, nullptr);
}

bool SceneManager::checkScenes(const BuildList& list, const std::string& assetRoot, int first, int& failedIndex,
                               BuiltScene* keepFirst, const std::function<void()>& firstKept, bool readAhead) {
    std::vector<const BuildListEntry*> order;
    for (const BuildListEntry& entry : list.entries()) {
        if (entry.index == first) {
            order.insert(order.begin(), &entry);
        } else {
            order.push_back(&entry);
        }
    }
    // Without readers (headless) nothing waits for the first scene: it is built last, so its
    // objects, which are kept, are not held while every other scene is built. A fault is still
    // reported as in the order above: on one in another scene, the first is checked at once.
    size_t firstAt = 0;
    if (!readAhead && order.size() > 1 && order.front()->index == first) {
        std::rotate(order.begin(), order.begin() + 1, order.end());
        firstAt = order.size() - 1;
    }
    std::vector<std::unique_ptr<SceneLoader>> checks;
    checks.reserve(order.size());
    for (const BuildListEntry* entry : order) checks.push_back(std::make_unique<SceneLoader>(entry->file, assetRoot));

    // Reading and parsing a file touches nothing but its own loader, so another thread reads ahead
    // while this one builds the scenes in order. Building stays here: it fills the template,
    // sound and image libraries. The first fault in that order is the one reported, as before.
    struct ReadAhead {
        std::vector<std::unique_ptr<SceneLoader>>& checks;
        std::vector<std::promise<void>> read;
        std::vector<std::future<void>> done;
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        // A parsed document is held until its scene is built, so the readers stay at most
        // `window` files ahead of the builder: without that bound every scene's tree was alive
        // at once (a headless start peaked at twice its memory).
        std::mutex mutex;
        std::condition_variable moved;
        size_t built = 0;
        size_t window = 1;
        explicit ReadAhead(std::vector<std::unique_ptr<SceneLoader>>& c) : checks(c), read(c.size()) {
            for (auto& p : read) done.push_back(p.get_future());
        }
        void work() {
            for (size_t i = 0; !stop && (i = next++) < checks.size();) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    moved.wait(lock, [&] { return stop || i < built + window; });
                }
                if (stop) return;
                checks[i]->readDocument();
                read[i].set_value();
            }
        }
        void builtOne() {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++built;
            }
            moved.notify_all();
        }
        ~ReadAhead() {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            moved.notify_all();
            for (auto& t : threads) t.join();
        }
    } ahead(checks);
    // One reader keeps ahead of the builder (a headless start takes as long with three on four
    // cores), and each more one holds one more parsed tree at the peak (1.6 MB headless).
    const unsigned cores = std::thread::hardware_concurrency();
    const size_t readers = readAhead ? std::min<size_t>({checks.size(), cores > 1 ? cores - 1 : 0, 1}) : 0;
    ahead.window = readers + 1;
    try {
        for (size_t t = 0; t < readers; ++t) ahead.threads.emplace_back([&ahead] { ahead.work(); });
    } catch (const std::system_error&) {
        // No threads to be had: the loaders below read their files themselves.
    }

    // Scenes name the same images many times over; each is looked up on disk once per check.
    const SpriteRef::SameFilesScope sameFiles;
    for (size_t i = 0; i < checks.size(); ++i) {
        const double start = nowMs();
        if (!ahead.threads.empty()) ahead.done[i].wait();
        SceneLoader& check = *checks[i];
        if (!check.loadAll()) {
            std::string error = check.error();
            failedIndex = order[i]->index;
            if (i < firstAt) {
                checks[i].reset();
                if (SceneLoader& firstCheck = *checks[firstAt]; !firstCheck.loadAll()) {
                    error = firstCheck.error();
                    failedIndex = first;
                }
            }
            logError(error);
            return false;
        }
        if (keepFirst && order[i]->index == first) {
            *keepFirst = {check.takeRoots(), nowMs() - start};
            if (firstKept) firstKept();
        }
        checks[i].reset();
        ahead.builtOne();
    }
    return true;
}

SceneManager::BackgroundCheck::BackgroundCheck(BuildList list, std::string assetRoot, int first, bool beside)
    : list_(std::move(list)), assetRoot_(std::move(assetRoot)), first_(first), beside_(beside) {
    if (!beside_) return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No threads to be had: wait() checks on the caller's thread.
    }
}

SceneManager::BackgroundCheck::~BackgroundCheck() {
    if (thread_.joinable()) thread_.join();
}

void SceneManager::BackgroundCheck::firstDone() {
    {
        const std::lock_guard<std::mutex> lock(firstMutex_);
        firstDone_ = true;
    }
    firstReady_.notify_all();
}

std::vector<SceneObject*> SceneManager::BackgroundCheck::firstRoots() {
    std::vector<SceneObject*> roots;
    if (!thread_.joinable()) return roots;
    std::unique_lock<std::mutex> lock(firstMutex_);
    firstReady_.wait(lock, [this] { return firstDone_; });
    for (const auto& r : firstScene_.roots) roots.push_back(r.get());
    return roots;
}

void SceneManager::BackgroundCheck::run() {
    ok_ = checkScenes(list_, assetRoot_, first_, failedIndex_, &firstScene_, [this] { firstDone(); }, beside_);
    firstDone();  // also when the check ended before the first scene was built
#if defined(__GLIBC__)
    // The check's trees were freed into this thread's and the readers' malloc arenas, which
    // hand nothing back by themselves; the program's start allocates elsewhere from now on.
    malloc_trim(0);
#endif
    ran_ = true;
}

bool SceneManager::BackgroundCheck::wait() {
    if (thread_.joinable()) thread_.join();
    if (!ran_) run();
    return ok_;
}

bool SceneManager::loadSceneNow(int index, BuiltScene built) {
    const BuildListEntry* e = entryOrLog(index);
    if (!e) return false;
    cancelLoads(nullptr);
    swapIn(*e, std::move(built.roots), built.buildMs);
    return true;
}

bool SceneManager::loadSceneNow(int index) {
    const BuildListEntry* e = entryOrLog(index);
    if (!e) return false;
    const double start = nowMs();
    SceneLoader loader(e->file, assetRoot_);
    if (!loader.loadAll()) {
        logError(loader.error());
        return false;
    }
    cancelLoads(nullptr);
    swapIn(*e, loader.takeRoots(), nowMs() - start);
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int index) {
    const BuildListEntry* e = entryOrLog(index);
    if (!e) return nullptr;
    auto load = std::make_shared<AsyncLoad>(e->index, e->name, std::make_unique<SceneLoader>(e->file, assetRoot_));
    loads_.push_back(load);
    return load;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view name) {
    const BuildListEntry* e = entryOrLog(name);
    return e ? loadSceneAsync(e->index) : nullptr;
}

void SceneManager::step(AsyncLoad& load) {
    using State = AsyncLoad::State;
    SceneLoader& loader = *load.loader_;
    if (load.state_ == State::Queued && backgroundReading_) {
        if (!load.reading_.valid()) {
            try {
                load.reading_ = std::async(std::launch::async, [&loader] {
                    const double start = nowMs();
                    loader.readDocument();
                    return nowMs() - start;
                });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: it is read here, below.
            }
        } else if (load.reading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        } else {
            load.buildMs_ += load.reading_.get();
        }
    }
    const double start = nowMs();
    bool ok = true;
    if (load.state_ == State::Queued) {
        ok = loader.parse();
        if (ok) load.state_ = State::Building;
    } else if (load.state_ == State::Building) {
        ok = loader.buildSome(objectsPerFrame_);
        if (ok && loader.done()) load.state_ = State::Ready;
    }
    load.buildMs_ += nowMs() - start;
    if (ok && load.state_ == State::Ready && !load.prepared_) {
        load.prepared_ = true;
        if (prepare_) {
            const std::vector<SceneObject*> roots = loader.roots();
            for (SceneObject* r : roots) world_.lend(*r, true);
            prepare_(roots);
            for (SceneObject* r : roots) world_.lend(*r, false);
        }
    }
    if (!ok) {
        load.failedAt_ = load.progress();
        load.state_ = State::Failed;
        load.error_ = loader.error();
        logError(load.error_);
    }
}

void SceneManager::cancelLoads(const AsyncLoad* except) {
    for (auto& l : loads_) {
        if (l.get() == except || l->isDone()) continue;
        l->failedAt_ = l->progress();
        l->state_ = AsyncLoad::State::Failed;
        l->error_ = "cancelled: another scene was loaded first";
        if (l->reading_.valid()) l->reading_.wait();  // it reads into the loader
        l->loader_.reset();
    }
    std::erase_if(loads_, [except](const auto& l) { return l.get() != except; });
}

void SceneManager::endFrame(World&) {
    if (loads_.empty()) return;
    // Steps may swap scenes (and cancel the other loads): work on a copy of the list.
    const auto loads = loads_;
    for (const auto& load : loads) {
        if (load->isDone()) continue;
        step(*load);
        if (load->ready() && load->allowSceneActivation && busy_ && busy_()) {
            // Its images are still being made: wait, up to a limit, behind the loading screen.
            if (load->allowedAtMs_ < 0.0) load->allowedAtMs_ = nowMs();
            if (nowMs() - load->allowedAtMs_ < kMaxPrepareWaitMs) continue;
        }
        if (load->ready() && load->allowSceneActivation) {
            cancelLoads(load.get());
            const BuildListEntry* e = buildList_.at(load->index_);
            BuildListEntry entry = e ? *e : BuildListEntry{load->index_, load->name_, {}};
            auto roots = load->loader_->takeRoots();
            load->loader_.reset();
            load->state_ = AsyncLoad::State::Done;
            loads_.clear();
            swapIn(entry, std::move(roots), load->buildMs_);
            break;
        }
    }
    std::erase_if(loads_, [](const auto& l) { return l->isDone(); });
}

}  // namespace eng
