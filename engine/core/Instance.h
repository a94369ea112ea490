#pragma once
// The controllers' static `instance`: the first component created takes it; one created while
// the first still lives destroys its own scene object; a destroyed holder reads as absent.
//
//   static eng::Instance<GameControl> instance;
//   void GameControl::onCreate() { if (!instance.claim(this)) return; ... }
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"

namespace eng {

template <class T>
class Instance {
public:
    T* get() const { return ref_.get(); }
    T* operator->() const { return ref_.get(); }
    explicit operator bool() const { return ref_.get() != nullptr; }
    bool operator==(const T* p) const { return ref_.get() == p; }

    // True if self now holds the slot. False if another live holder exists: self's object has
    // been destroyed and the caller should return at once.
    bool claim(T* self) {
        T* current = ref_.get();
        if (current == self) return true;
        if (current) {
            auto& object = static_cast<Component*>(self)->sceneObject();
            if (object.world()) object.world()->destroy(object);
            return false;
        }
        ref_ = Ref<T>(self);
        return true;
    }
    void clear() { ref_.reset(); }

private:
    Ref<T> ref_;
};

}  // namespace eng
