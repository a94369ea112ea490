#pragma once
// Scenes by build list index and name, loaded at once or in the background. The manager is a
// System of its World (it does its work in phase 6, at the end of the frame) and a service
// (world.service<SceneManager>()).
//
//   loadScene(name or index)   builds the scene now and swaps it in at the end of the frame
//   loadSceneAsync(index)      builds it over the next frames (parse in the first, then a batch
//                              of objects per frame), swaps it at the end of the frame in which
//                              it is both built and allowed to activate
//
// An index or name that is not in the build list, and a scene file that does not load, give one
// logged error and leave the current scene as it is. Objects kept across scenes
// (World::keepAcrossScenes) survive every swap; the old scene's routines end with it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/System.h"
#include "engine/core/World.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/scene/BuildList.h"

namespace eng {

class SceneManager : public System {
public:
    static constexpr size_t kDefaultObjectsPerFrame = 32;

    // A scene built outside the manager, to swap in as it is.
    struct BuiltScene {
        std::vector<std::unique_ptr<SceneObject>> roots;
        double buildMs = 0.0;  // reading and building it
    };

    explicit SceneManager(World& world, std::string assetRoot = defaultAssetRoot());
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Reads the build list (asset-relative path); logs the error and keeps the old list on failure.
    bool loadBuildList(const std::string& file = "scenes/build_list.json");
    void setBuildList(BuildList list) { buildList_ = std::move(list); }
    const BuildList& buildList() const { return buildList_; }

    int sceneCount() const { return buildList_.size(); }
    // Empty for an index that is not in the list.
    std::string sceneNameAt(int index) const;
    // -1 for a name that is not in the list.
    int indexOf(std::string_view name) const;

    // Builds the scene now and swaps it in at the end of the frame. False (one logged error) if
    // the scene is not in the list or its file does not load; the current scene stays.
    bool loadScene(std::string_view name);
    bool loadScene(int index);
    // Builds and swaps at once (program start, tests).
    bool loadSceneNow(int index);
    // Swaps in at once a scene built already (the objects a BackgroundCheck kept).
    bool loadSceneNow(int index, BuiltScene built);

    // Reads and builds every scene of the build list, first's first, and throws the objects
    // away: true if all of them load. On the first that does not, logs its error ("file:
    // json-path: message"), sets failedIndex and returns false. For the program's start, so a
    // broken level stops the start instead of the player on a loading screen.
    bool checkEveryScene(int first, int& failedIndex) const;
    // The same for any build list. With keepFirst, the objects of scene `first` are kept there
    // instead of thrown away (they are the scene as loadSceneNow would build it).
    // firstKept, if given, is called (on the checking thread) as soon as keepFirst is filled.
    // With readAhead, another thread reads and parses the next file while this one builds;
    // without, the first scene is built last (its fault, if any, is still the one reported).
    static bool checkScenes(const BuildList& list, const std::string& assetRoot, int first, int& failedIndex,
                            BuiltScene* keepFirst, const std::function<void()>& firstKept = nullptr,
                            bool readAhead = true);

    // checkScenes on a thread of its own, begun at once, so that the check runs beside what the
    // program does meanwhile (its window, graphics and sound devices). Building scenes fills
    // process-wide state that is not locked: the template and clip libraries and the handle
    // table of scene objects. So until wait() returns, the caller makes or destroys no scene
    // object and loads no template or clip. Destroying the check waits for it.
    // Not beside: no thread at all, the whole check runs in wait() on the caller's thread, one
    // file after another. A headless start has no devices to wait for, and its peak memory is
    // lower so: each thread's allocations go to a malloc arena of its own, whose freed trees the
    // others cannot reuse.
    class BackgroundCheck {
    public:
        BackgroundCheck(BuildList list, std::string assetRoot, int first, bool beside = true);
        ~BackgroundCheck();
        BackgroundCheck(const BackgroundCheck&) = delete;
        BackgroundCheck& operator=(const BackgroundCheck&) = delete;
        // True if every scene loads; else failedIndex() is the first in the check's order that
        // does not, and its error has been logged (once).
        bool wait();
        int failedIndex() const { return failedIndex_; }
        // After a wait() that returned true: the first scene's objects, for loadSceneNow.
        BuiltScene takeFirst() { return std::move(firstScene_); }
        // Waits only until the first scene is built (it is built first), while the check goes
        // on with the others: its roots, still the check's until takeFirst(). Empty if the check
        // ended without it (that scene is broken) or has no thread of its own. The caller may
        // read these objects (ask for the images they draw) but, as above, makes no object.
        std::vector<SceneObject*> firstRoots();

    private:
        void run();
        void firstDone();
        std::mutex firstMutex_;
        std::condition_variable firstReady_;
        bool firstDone_ = false;  // under firstMutex_
        BuildList list_;
        std::string assetRoot_;
        int first_;
        bool beside_;
        int failedIndex_ = -1;
        bool ok_ = false;
        bool ran_ = false;
        BuiltScene firstScene_;
        std::thread thread_;
    };

    // Starts a background load. Null (one logged error) for an index or name not in the list.
    std::shared_ptr<AsyncLoad> loadSceneAsync(int index);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    size_t pendingLoads() const { return loads_.size(); }

    // Getting a background load's scene ready to show. Once it is built, `prepare` is called
    // with its roots (lent to the world), in the frame it becomes ready, while the current
    // scene and its loading screen still show (a renderer asks for the images it will draw).
    // After that, while `busy` says so, the load waits even once allowed to activate, for at
    // most kMaxPrepareWaitMs of wall time, so the new scene comes in with its images made.
    // Without them (headless) a load comes in as soon as it may.
    using PrepareFn = std::function<void(const std::vector<SceneObject*>& roots)>;
    void setPreparer(PrepareFn prepare, std::function<bool()> busy) {
        prepare_ = std::move(prepare);
        busy_ = std::move(busy);
    }
    static constexpr double kMaxPrepareWaitMs = 2000.0;

    // With background reading, a background load reads and parses its file on a thread of its
    // own instead of in its first frame (for the menu a few milliseconds), and builds from the
    // frame after the one in which that is done. Off by default: a headless run counts frames
    // and must load in the same ones every time.
    void setBackgroundReading(bool on) { backgroundReading_ = on; }

    // How many objects a background load builds per frame (a test hook; at least 1).
    void setObjectsPerFrame(size_t n) { objectsPerFrame_ = n == 0 ? 1 : n; }
    size_t objectsPerFrame() const { return objectsPerFrame_; }

    // Milliseconds of work of the last scene change: reading and building the scene (all the
    // frames of a background load together) plus swapping it in. A fade around it is not
    // counted. longestSwapMs() is the largest seen so far; both read 0 before the first swap.
    double lastSwapMs() const { return lastSwapMs_; }
    double longestSwapMs() const { return longestSwapMs_; }
    // When the last swap ended, in milliseconds of the steady clock (its time since epoch), so
    // the caller can add what follows up to the new scene's first presented frame.
    double lastSwapEndMs() const { return lastSwapEndMs_; }
    static double steadyNowMs();
    // Scene changes done so far.
    uint64_t swapCount() const { return swapCount_; }

    const std::string& assetRoot() const { return assetRoot_; }
    World& world() const { return world_; }

    void endFrame(World& world) override;

private:
    const BuildListEntry* entryOrLog(int index) const;
    const BuildListEntry* entryOrLog(std::string_view name) const;
    // Swaps the built scene in and records buildMs plus the swap as the last change's time.
    void swapIn(const BuildListEntry& entry, std::vector<std::unique_ptr<SceneObject>> roots, double buildMs);
    void step(AsyncLoad& load);
    void cancelLoads(const AsyncLoad* except);

    World& world_;
    std::string assetRoot_;
    BuildList buildList_;
    std::vector<std::shared_ptr<AsyncLoad>> loads_;
    PrepareFn prepare_;
    std::function<bool()> busy_;
    size_t objectsPerFrame_ = kDefaultObjectsPerFrame;
    bool backgroundReading_ = false;
    double lastSwapMs_ = 0.0;
    double longestSwapMs_ = 0.0;
    double lastSwapEndMs_ = 0.0;
    uint64_t swapCount_ = 0;
    // Lets a requested scene change outlive this manager safely.
    std::shared_ptr<SceneManager*> self_;
};

}  // namespace eng
