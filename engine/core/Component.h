#pragma once
// Base of every component. The engine calls these at fixed moments (see World.h for the frame
// order):
//   onCreate        once, when the component's object is first active in a world: at scene load
//                   for every component of every active object, at once for objects created from
//                   templates at run time, on first activation for objects that start inactive
//   onSceneStart    once, before the component's first frame (at scene load, after every
//                   onCreate; for later components in phase 2 of the next frame)
//   onEnable / onDisable   when the component starts or stops receiving callbacks
//   onFrame         every frame while active and enabled
//   onPhysicsStep   every fixed physics step while active and enabled, before the simulation step
//   onCollisionStart / onTriggerEnter   after the physics step in which the contact began
//   onDragBegin / onDrag / onDragEnd / onPointerDown / onPointerUp / onClick   UI pointer events
//   onDestroy       when the object is removed at the end of the frame it was destroyed in
#include <string>

#include "engine/core/Events.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"

namespace eng {

class Collider;
struct Collision;
class World;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    // The world the component's object lives in. Only valid once the object joined a world.
    World& world() const { return *owner_->world(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const {
        return owner_->getComponent<T>();
    }

    // Runs under this component's ownership (see Routine.h). The routine's first step has already
    // run when it reaches here.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    virtual void onCreate() {}
    virtual void onSceneStart() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onCollisionStart(const Collision& collision) {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onPointerDown(const PointerEvent& e) {}
    virtual void onPointerUp(const PointerEvent& e) {}
    virtual void onClick(const PointerEvent& e) {}
    virtual void onDragBegin(const PointerEvent& e) {}
    virtual void onDrag(const PointerEvent& e) {}
    virtual void onDragEnd(const PointerEvent& e) {}
    virtual void onDestroy() {}

    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool receiving_ = false;  // between onEnable and onDisable
};

}  // namespace eng
