#pragma once
// Generation-checked handles. A handle to a scene object (or to one of its components) reads as
// absent once the object has been destroyed, even before the object's memory is reclaimed at
// the end of the frame. Handles are cheap to copy and safe to hold across frames and routines.
#include <cstdint>

namespace eng {

class SceneObject;
class Component;

class ObjectHandle {
public:
    ObjectHandle() = default;
    explicit ObjectHandle(const SceneObject* object);

    SceneObject* get() const;
    SceneObject* operator->() const { return get(); }
    SceneObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectHandle& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    void reset() { index_ = 0; generation_ = 0; }
    uint32_t index() const { return index_; }

private:
    uint32_t index_ = 0;  // 0 is never a live slot
    uint32_t generation_ = 0;
};

// A component reached through its object's handle: absent when the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component);  // NOLINT(google-explicit-constructor): reads like a pointer assignment

    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return object_ == o.object_ && component_ == o.component_; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { object_.reset(); component_ = nullptr; }
    ObjectHandle object() const { return object_; }

private:
    ObjectHandle object_;
    T* component_ = nullptr;
};

// Slot table behind the handles. Main thread only.
namespace handles {
uint32_t acquire(SceneObject* object, uint32_t& generation);
void invalidate(uint32_t index);  // the handle reads absent from now on
void release(uint32_t index);     // the slot may be reused
SceneObject* resolve(uint32_t index, uint32_t generation);
uint32_t generationOf(uint32_t index);
}  // namespace handles

}  // namespace eng

#include "engine/core/SceneObject.h"

namespace eng {

template <class T>
Ref<T>::Ref(T* component) {
    if (component) {
        object_ = ObjectHandle(&component->sceneObject());
        component_ = component;
    }
}

template <class T>
T* Ref<T>::get() const {
    return object_.get() ? component_ : nullptr;
}

}  // namespace eng
