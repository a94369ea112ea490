#pragma once
// The world runs the frame. Its order is the engine's contract:
//
//   1. Input: every System's beginFrame (touch count, primary pointer, UI pointer events).
//   2. onSceneStart of components that have not started yet (created during the last frame).
//   3. Physics: an accumulator takes the frame delta and runs 0..n fixed steps of 0.02 s. Each
//      step: onPhysicsStep of every active component, then every System's physicsStep (the
//      Box2D step, then the collision-start and trigger-enter callbacks gathered in it).
//   4. onFrame of every active component (order between components is not fixed).
//   5. Routines resume: those waiting one frame, and those whose seconds are over.
//   6. Deferred work: destroyed objects are removed (onDestroy), a requested scene change runs.
//   7. Rendering is done by the caller after frame() returns.
//
// Scene load (see loadScene): every object is built, onCreate runs for every component of every
// active object, then onSceneStart for each, then frames run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"

namespace eng {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Objects ---
    // Creates an empty root object (or a child of parent). Its components get onCreate as they
    // are added, because the object is already in the world.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // Adds an object tree built elsewhere (a template clone, a loaded scene) as a root or under
    // parent, and runs onCreate of every component of its active objects; onSceneStart follows
    // in phase 2 of the next frame unless startNow is set.
    SceneObject& adopt(std::unique_ptr<SceneObject> tree, SceneObject* parent = nullptr, bool startNow = false);
    // Marks the object and its children destroyed: handles read absent and callbacks stop at
    // once; removal (onDestroy) happens at the end of the frame.
    void destroy(SceneObject& object);
    void destroy(ObjectHandle object) {
        if (auto* o = object.get()) destroy(*o);
    }
    // Keeps a root object alive when the scene is replaced.
    void keepAcrossScenes(SceneObject& object);
    // Lets a tree built for a scene that is not in yet find this world's services (the
    // screen) while it is looked at, nothing more: no component is created, nothing of it
    // runs. lend(o, false) takes it back.
    void lend(SceneObject& object, bool lent);

    size_t rootCount() const { return roots_.size(); }
    SceneObject* root(size_t i) const { return roots_[i].get(); }
    // "/Canvas/Score" or "Canvas/Score": by names from the roots.
    SceneObject* find(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    // Every live object, depth first, inactive ones included.
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;
    // Every live component of type T on active objects (enabled or not).
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (const auto& r : roots_) r->getComponentsInChildren<T>(out, false);
        return out;
    }
    template <class T>
    T* findFirst() const {
        for (const auto& r : roots_) {
            if (auto* t = r->getComponentInChildren<T>(false)) return t;
        }
        return nullptr;
    }

    // --- Scenes ---
    // Replaces the scene: ends every routine, removes every object not kept across scenes,
    // tells the systems, then calls build (which creates the new scene's objects through
    // adopt/createObject while creation callbacks are held), then runs onCreate of all and
    // onSceneStart of all. Called directly it happens at once; requestSceneChange defers it to
    // phase 6 of the current frame.
    void loadScene(int index, std::string name, const std::function<void(World&)>& build);
    void requestSceneChange(std::function<void(World&)> change);
    bool sceneChangePending() const { return static_cast<bool>(pendingSceneChange_); }
    int sceneIndex() const { return sceneIndex_; }
    const std::string& sceneName() const { return sceneName_; }
    uint64_t sceneGeneration() const { return sceneGeneration_; }

    // --- Frame ---
    void frame(float rawDelta);
    const Time& time() const { return time_; }
    Time& time() { return time_; }
    Random& gameplayRandom() { return gameplayRandom_; }
    Random& cosmeticRandom() { return cosmeticRandom_; }

    // --- Routines (through Component::startRoutine) ---
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopRoutinesOf(const Component& owner);
    size_t routineCount() const { return routines_.size(); }

    // --- Systems and services ---
    // Systems take part in the frame in the order added; the world does not own them.
    void addSystem(System* system);
    void removeSystem(System* system);
    // Typed services (physics world, input, camera, audio, preference store, ...). Not owned.
    template <class T>
    void setService(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Internal hooks used by SceneObject and Component.
    std::unique_ptr<SceneObject> takeRoot(SceneObject& object);
    void adoptRoot(std::unique_ptr<SceneObject> object);
    void componentAdded(Component& c);
    void activeChanged(SceneObject& object, bool wasActive);
    void enabledChanged(Component& c);

private:
    struct RoutineEntry {
        Routine::Handle handle;
        Component* owner;
        ObjectHandle ownerObject;
        uint64_t id;
        uint64_t suspendedFrame;
        double wakeTime;
        bool cancelled;
    };
    void createRecursive(SceneObject& o);
    void disableRecursive(SceneObject& o, bool endRoutines);
    void startPending();
    void startRecursive(SceneObject& o);
    void runPhysicsSteps(float delta);
    void callOnActive(void (Component::*fn)());
    void callOnActiveRecursive(SceneObject& o, void (Component::*fn)());
    void resumeRoutines();
    void scheduleAfterSuspend(RoutineEntry& e);
    void removeDestroyed();
    void removeDestroyedRecursive(std::vector<std::unique_ptr<SceneObject>>& list);
    void finalizeRemoval(SceneObject& o);
    void markDestroyed(SceneObject& o);
    static void destroyHandle(Routine::Handle h);

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<System*> systems_;
    std::unordered_map<std::type_index, void*> services_;
    std::vector<RoutineEntry> routines_;
    uint64_t nextRoutineId_ = 1;
    uint64_t runningRoutine_ = 0;
    uint64_t framesBegun_ = 0;  // counts up at the start of frame(): routines resume in a later one  // id of the routine being resumed, 0 if none
    Time time_;
    float physicsAccumulator_ = 0.0f;
    Random gameplayRandom_{1};
    Random cosmeticRandom_{2};
    bool holdCreation_ = false;
    bool anyDestroyed_ = false;
    bool hasUnstarted_ = false;
    std::function<void(World&)> pendingSceneChange_;
    int sceneIndex_ = -1;
    std::string sceneName_;
    uint64_t sceneGeneration_ = 0;
};

}  // namespace eng
