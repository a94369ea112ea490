/*
 * Keeps the tree of scene objects and drives it through its life. Each frame lets the systems
 * begin, starts waiting components, runs fixed physics steps, the frame callbacks and the
 * routines, and only then removes what was destroyed and switches scene. Destroying has two
 * halves: marking silences an object at once, while its memory stays until removal, so walks in
 * progress keep valid objects. The flags created_, receiving_ and started_ decide which callbacks
 * a component gets, and each is set before its callback so that a nested call does not repeat it.
 * Callbacks may add objects or components, so the loops around them go by index and read the size
 * afresh.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace eng {

World::World() = default;

World::~World() {
    // Suspended routines go first, while the components they may refer to still exist.
    for (auto& e : routines_) destroyHandle(e.handle);
    routines_.clear();
    // Objects go without callbacks: the world itself is ending.
    roots_.clear();
}

void World::destroyHandle(Routine::Handle h) {
    // Entries already stopped hold an empty handle, and destroying an empty coroutine handle is
    // undefined.
    if (h) h.destroy();
}

// ---------------------------------------------------------------- objects

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(std::move(name));
    return adopt(std::move(obj), parent);
}

SceneObject& World::adopt(std::unique_ptr<SceneObject> tree, SceneObject* parent, bool startNow) {
    // Moving the unique_ptr below leaves the object in place, so this reference stays good.
    SceneObject& ref = *tree;
    if (parent) {
        parent->addChild(std::move(tree));
    } else {
        ref.setWorldRecursive(this);
        roots_.push_back(std::move(tree));
    }
    // During the build of loadScene nothing is called here; loadScene makes its own create and
    // start passes afterwards.
    if (!holdCreation_) {
        createRecursive(ref);
        if (startNow && !ref.isDestroyed()) startRecursive(ref);
    }
    hasUnstarted_ = true;
    return ref;
}

// Hands ownership to the caller, or returns null when the object is not a root. No callback runs.
std::unique_ptr<SceneObject> World::takeRoot(SceneObject& object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<SceneObject> self = std::move(*it);
    roots_.erase(it);
    return self;
}

void World::adoptRoot(std::unique_ptr<SceneObject> object) {
    object->setWorldRecursive(this);
    roots_.push_back(std::move(object));
}

// Sets only the world pointer. The tree does not enter roots_, so no phase of the frame reaches
// it.
void World::lend(SceneObject& object, bool lent) { object.setWorldRecursive(lent ? this : nullptr); }

void World::keepAcrossScenes(SceneObject& object) {
    // When loadScene picks what to destroy it reads the flag on roots only, so a child has to
    // become a root first.
    if (object.parent()) object.setParent(nullptr, true);
    object.keptAcrossScenes_ = true;
}

// For "/Canvas/Score" the slash is dropped, head is "Canvas" and rest is "Score". Several roots
// may share a name: one without the rest of the path does not end the search.
SceneObject* World::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& r : roots_) {
        if (r->destroyed_ || r->name != head) continue;
        if (rest.empty()) return r.get();
        if (SceneObject* found = r->find(rest)) return found;
    }
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        // An inactive or destroyed object hides its whole subtree; once something is found, the
        // remaining visits return at once.
        if (found || o.destroyed_ || !o.activeInHierarchy()) return;
        if (o.tag == tag) {
            found = &o;
            return;
        }
        for (auto& ch : o.children_) visit(*ch);
    };
    for (const auto& r : roots_) visit(*r);
    return found;
}

void World::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        if (o.destroyed_) return;
        fn(o);
        for (size_t i = 0; i < o.children_.size(); ++i) visit(*o.children_[i]);
    };
    for (size_t i = 0; i < roots_.size(); ++i) visit(*roots_[i]);
}

// ---------------------------------------------------------------- lifecycle

void World::componentAdded(Component& c) {
    if (holdCreation_) return;
    SceneObject& o = c.sceneObject();
    // A component on an inactive object waits: activeChanged creates it when the object becomes
    // active.
    if (!o.activeInHierarchy()) return;
    if (!c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    // Checked after onCreate, which may have disabled the component, switched off its object or
    // already caused onEnable.
    if (c.enabled_ && !c.receiving_ && o.activeInHierarchy()) {
        c.receiving_ = true;
        c.onEnable();
    }
    hasUnstarted_ = true;
}

// Parents come before children, and each component gets onEnable right after its own onCreate. It
// also serves reactivation: components created earlier skip onCreate and get only onEnable.
void World::createRecursive(SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.created_) {
            c.created_ = true;
            c.onCreate();
            // The callback may have destroyed its own object; the remaining components and the
            // children then get nothing.
            if (o.destroyed_) return;
        }
        if (c.enabled_ && !c.receiving_ && o.activeInHierarchy()) {
            c.receiving_ = true;
            c.onEnable();
            if (o.destroyed_) return;
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) createRecursive(*o.children_[i]);
    hasUnstarted_ = true;
}

void World::disableRecursive(SceneObject& o, bool endRoutines) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.receiving_) {
            c.receiving_ = false;
            c.onDisable();
        }
        // Applies to disabled components too, since their routines can still be running.
        if (endRoutines) stopRoutinesOf(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) disableRecursive(*o.children_[i], endRoutines);
}

void World::activeChanged(SceneObject& object, bool wasActive) {
    // Compares the state through all parents, so switching an object under an inactive parent
    // calls nothing.
    const bool nowActive = object.activeInHierarchy();
    if (wasActive && !nowActive) {
        disableRecursive(object, true);
    } else if (!wasActive && nowActive) {
        if (!holdCreation_) createRecursive(object);
    }
}

// Disabling a component leaves its routines running, unlike deactivating its object. A component
// not created yet gets nothing here; its enabled_ is read when it is created.
void World::enabledChanged(Component& c) {
    SceneObject& o = c.sceneObject();
    if (c.enabled_ && c.created_ && !c.receiving_ && o.activeInHierarchy()) {
        c.receiving_ = true;
        c.onEnable();
        hasUnstarted_ = true;
    } else if (!c.enabled_ && c.receiving_) {
        c.receiving_ = false;
        c.onDisable();
    }
}

void World::startRecursive(SceneObject& o) {
    if (o.destroyed_ || !o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // A disabled component keeps started_ false and gets onSceneStart later, because
        // enabledChanged raises hasUnstarted_ again.
        if (c.created_ && !c.started_ && c.receiving_) {
            c.started_ = true;
            c.onSceneStart();
            if (o.destroyed_) return;
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) startRecursive(*o.children_[i]);
}

void World::startPending() {
    if (!hasUnstarted_) return;
    // Cleared before the walk, so that anything created inside an onSceneStart can raise it again
    // for the next frame.
    hasUnstarted_ = false;
    for (size_t i = 0; i < roots_.size(); ++i) startRecursive(*roots_[i]);
}

// onDisable runs while the object still counts as live and its handle still resolves. Only then is
// it flagged, its handle invalidated and the systems told; the children follow in the same way.
void World::markDestroyed(SceneObject& o) {
    if (o.destroyed_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.receiving_) {
            c.receiving_ = false;
            c.onDisable();
        }
        stopRoutinesOf(c);
    }
    o.destroyed_ = true;
    handles::invalidate(o.handleIndex_);
    for (System* s : systems_) s->objectDestroyed(o);
    for (size_t i = 0; i < o.children_.size(); ++i) markDestroyed(*o.children_[i]);
}

void World::destroy(SceneObject& object) {
    if (object.destroyed_) return;
    markDestroyed(object);
    anyDestroyed_ = true;
}

// Children are finished before their parent. A component that never got onCreate gets no onDestroy
// either.
void World::finalizeRemoval(SceneObject& o) {
    for (size_t i = 0; i < o.children_.size(); ++i) finalizeRemoval(*o.children_[i]);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.created_) c.onDestroy();
    }
}

void World::removeDestroyedRecursive(std::vector<std::unique_ptr<SceneObject>>& list) {
    for (size_t i = 0; i < list.size();) {
        SceneObject& o = *list[i];
        if (o.destroyed_) {
            finalizeRemoval(o);
            // onDestroy may have touched the list; find the object again before erasing it.
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
            if (it != list.end()) {
                // Taken out of the list before it is freed, so destructors run when the list is
                // already whole again.
                std::unique_ptr<SceneObject> doomed = std::move(*it);
                list.erase(it);
                doomed.reset();
            }
            // The index stays: after the erase the next object has moved into this place.
            continue;
        }
        removeDestroyedRecursive(o.children_);
        ++i;
    }
}

void World::removeDestroyed() {
    // An onDestroy may destroy further objects, some in parts already walked, so the walk repeats.
    // After eight passes the flag stays set and the rest waits for the next call, which keeps a
    // chain of callbacks from holding up the frame forever.
    for (int pass = 0; anyDestroyed_ && pass < 8; ++pass) {
        anyDestroyed_ = false;
        removeDestroyedRecursive(roots_);
    }
}

// ---------------------------------------------------------------- scenes

void World::loadScene(int index, std::string name, const std::function<void(World&)>& build) {
    // A pause belongs to the scene that made it.
    time_.timeScale = 1.0f;
    // Routines of the old scene end, kept objects' routines go on.
    for (auto& e : routines_) {
        SceneObject* owner = e.ownerObject.get();
        bool kept = false;
        // Looks up through the parents, as a routine may belong to a child of a kept object. An
        // owner that is gone counts as not kept.
        for (SceneObject* o = owner; o; o = o->parent()) kept = kept || o->keptAcrossScenes_;
        if (!kept) {
            if (e.id == runningRoutine_) {
                e.cancelled = true;
            } else {
                destroyHandle(e.handle);
                e.handle = {};
            }
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });

    for (auto& r : roots_) {
        if (!r->keptAcrossScenes_) markDestroyed(*r);
    }
    anyDestroyed_ = true;
    // Done at once and not at the end of the frame, so onDestroy of the old objects comes before
    // sceneUnloaded and before the new scene is built.
    removeDestroyed();
    for (System* s : systems_) s->sceneUnloaded(*this);

    sceneIndex_ = index;
    sceneName_ = std::move(name);
    ++sceneGeneration_;
    physicsAccumulator_ = 0.0f;

    // adopt appends new roots, so those made by build start at this index and the two passes below
    // leave the earlier roots alone.
    const size_t keptCount = roots_.size();
    holdCreation_ = true;
    build(*this);
    holdCreation_ = false;
    for (size_t i = keptCount; i < roots_.size(); ++i) createRecursive(*roots_[i]);
    // A separate pass, so onSceneStart can count on onCreate having run throughout the new scene's
    // active objects.
    for (size_t i = keptCount; i < roots_.size(); ++i) startRecursive(*roots_[i]);
    hasUnstarted_ = true;
}

void World::requestSceneChange(std::function<void(World&)> change) {
    // A second request before the change runs replaces the first.
    pendingSceneChange_ = std::move(change);
}

// ---------------------------------------------------------------- frame

void World::callOnActiveRecursive(SceneObject& o, void (Component::*fn)()) {
    // The object's own flag is enough on the way down, since the parents were checked before.
    if (o.destroyed_ || !o.activeSelf_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.receiving_ && c.started_) (c.*fn)();
        // The callback may have destroyed the object or switched off a parent, so the whole chain
        // is checked again.
        if (o.destroyed_ || !o.activeInHierarchy()) return;
    }
    for (size_t i = 0; i < o.children_.size(); ++i) callOnActiveRecursive(*o.children_[i], fn);
}

void World::callOnActive(void (Component::*fn)()) {
    for (size_t i = 0; i < roots_.size(); ++i) callOnActiveRecursive(*roots_[i], fn);
}

void World::runPhysicsSteps(float delta) {
    // With a step of 0.02, a frame of 0.05 runs two steps and leaves 0.01; another 0.05 makes 0.06
    // and runs three.
    physicsAccumulator_ += delta;
    time_.inPhysicsStep = true;
    time_.delta = time_.fixedDelta;
    // A small tolerance keeps float drift from dropping a step at exact multiples.
    while (physicsAccumulator_ + 1e-5f >= time_.fixedDelta) {
        physicsAccumulator_ -= time_.fixedDelta;
        callOnActive(&Component::onPhysicsStep);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->physicsStep(*this, time_.fixedDelta);
    }
    // The tolerance can start a step slightly early: 0.019995 passes the test and leaves
    // -0.000005.
    if (physicsAccumulator_ < 0.0f) physicsAccumulator_ = 0.0f;
    time_.inPhysicsStep = false;
    time_.delta = time_.frameDelta;
}

void World::frame(float rawDelta) {
    // A negative delta becomes 0 and a long stall is cut to kMaxDelta, which also limits the
    // physics steps that follow.
    const float unscaled = clamp(rawDelta, 0.0f, Time::kMaxDelta);
    // At scale 0 no physics step runs and waits in seconds stand still, but onFrame and one-frame
    // waits go on.
    const float scale = time_.timeScale > 0.0f ? time_.timeScale : 0.0f;
    const float delta = unscaled * scale;
    time_.unscaledDelta = unscaled;
    time_.delta = delta;
    time_.frameDelta = delta;
    time_.time += delta;
    ++framesBegun_;

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame(*this);
    startPending();
    runPhysicsSteps(delta);
    callOnActive(&Component::onFrame);
    resumeRoutines();

    removeDestroyed();
    if (pendingSceneChange_) {
        // Moved out before the call, so the change may request another one, which then runs in the
        // next frame.
        auto change = std::move(pendingSceneChange_);
        pendingSceneChange_ = nullptr;
        change(*this);
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame(*this);
    ++time_.frameCount;
}

// ---------------------------------------------------------------- routines

namespace {
// Follows nested routines down to the one really waiting: if A waits for B and B for C, the result
// is C.
Routine::Handle leafOf(Routine::Handle h) {
    while (h && h.promise().wait == RoutineWait::Child && h.promise().child) h = h.promise().child;
    return h;
}
}  // namespace

void World::scheduleAfterSuspend(RoutineEntry& e) {
    Routine::Handle leaf = leafOf(e.handle);
    e.suspendedFrame = framesBegun_;
    e.wakeTime = time_.time;
    // Measured in scaled time: 0.5 seconds from time 10.0 wakes at 10.5, however long a pause lies
    // between.
    if (leaf.promise().wait == RoutineWait::Seconds) e.wakeTime = time_.time + leaf.promise().seconds;
}

RoutineId World::startRoutine(Component& owner, Routine routine) {
    if (routine.done()) return {};
    SceneObject& o = owner.sceneObject();
    if (o.isDestroyed() || !o.activeInHierarchy()) {
        logWarning("routine not started: its object '" + o.name + "' is inactive");
        return {};
    }
    // release() passes the coroutine to this entry; from here on the world has to destroy it.
    RoutineEntry e{routine.release(), &owner, o.handle(), nextRoutineId_++, 0, 0.0, false};
    scheduleAfterSuspend(e);
    routines_.push_back(e);
    return RoutineId{e.id};
}

void World::stopRoutine(RoutineId id) {
    for (auto& e : routines_) {
        if (e.id != id.value || !e.handle) continue;
        // A coroutine must not be destroyed while it runs, so the current one is only flagged and
        // resumeRoutines destroys it once control is back.
        if (e.id == runningRoutine_) {
            e.cancelled = true;
        } else {
            destroyHandle(e.handle);
            // The emptied entry stays in the vector, because resumeRoutines may be going through
            // it by index.
            e.handle = {};
        }
    }
}

void World::stopRoutinesOf(const Component& owner) {
    for (auto& e : routines_) {
        if (e.owner != &owner || !e.handle) continue;
        if (e.id == runningRoutine_) {
            e.cancelled = true;
        } else {
            destroyHandle(e.handle);
            e.handle = {};
        }
    }
}

void World::resumeRoutines() {
    // Routines started during this loop land behind count and wait for a later frame.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!routines_[i].handle) continue;
        {
            RoutineEntry& e = routines_[i];
            SceneObject* owner = e.ownerObject.get();
            if (!owner || !owner->activeInHierarchy()) {
                destroyHandle(e.handle);
                e.handle = {};
                continue;
            }
            // Skips routines that were started or suspended earlier in this same frame.
            if (framesBegun_ <= e.suspendedFrame) continue;
            Routine::Handle leaf = leafOf(e.handle);
            const auto& p = leaf.promise();
            if (p.wait == RoutineWait::Seconds && time_.time + 1e-6 < e.wakeTime) continue;
        }
        // Resume the innermost routine; when it ends, its parent continues at once.
        const uint64_t id = routines_[i].id;
        runningRoutine_ = id;
        Routine::Handle leaf = leafOf(routines_[i].handle);
        leaf.promise().wait = RoutineWait::None;
        leaf.resume();
        // If C ends, B is found as the routine whose child is C, unlinked from it and resumed; if
        // B ends too, A follows. The loop stops at a routine that suspends again or at the
        // outermost one.
        while (leaf.promise().done && leaf != routines_[i].handle) {
            Routine::Handle parent = routines_[i].handle;
            while (parent.promise().child != leaf) parent = parent.promise().child;
            parent.promise().child = {};
            parent.promise().wait = RoutineWait::None;
            leaf = parent;
            leaf.resume();
            // A stopped routine must not go on into its remaining parents.
            if (routines_[i].cancelled) break;
        }
        runningRoutine_ = 0;
        RoutineEntry& e = routines_[i];  // the vector may have grown meanwhile
        if (e.cancelled || e.handle.promise().done) {
            destroyHandle(e.handle);
            e.handle = {};
        } else {
            scheduleAfterSuspend(e);
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// ---------------------------------------------------------------- systems

void World::addSystem(System* system) {
    // Adding a system twice has no effect, so it takes part in each phase once.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void World::removeSystem(System* system) { std::erase(systems_, system); }

}  // namespace eng
