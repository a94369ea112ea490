#pragma once
// A scene object: name, tag, layer, active flag, hierarchy, transform and components.
//
// Objects own their children and their components. An object belongs to at most one World; an
// object built outside a world (while a scene is being loaded in the background, say) gets its
// creation callbacks when it joins one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace eng {

class Component;
class World;

class SceneObject {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Active flags: the object's own, and whether it and every parent are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Deactivating ends the routines of the object and its children and stops their callbacks;
    // activating creates (first time) and re-enables them; components that never started start
    // before the next frame.
    void setActive(bool active);

    bool isDestroyed() const { return destroyed_; }
    ObjectHandle handle() const { return ObjectHandle(this); }
    World* world() const { return world_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t i) const { return children_[i].get(); }
    // Finds a descendant by a slash-separated path of names ("Panel/Button").
    SceneObject* find(std::string_view path) const;
    // Moves this object under a new parent (nullptr: to the root of its world). With keepWorld
    // the world position stays; otherwise the local position stays.
    void setParent(SceneObject* newParent, bool keepWorld = true);
    // Appends a new child object (takes ownership).
    SceneObject& addChild(std::unique_ptr<SceneObject> child);
    // Full path from the root, e.g. "/Canvas/Score".
    std::string path() const;

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // Depth first, this object included; inactive children included when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (const auto& ch : children_) {
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (const auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
    }
    // This object or the nearest parent that has one.
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (auto* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    size_t componentCount() const { return components_.size(); }
    Component* component(size_t i) const { return components_[i].get(); }

    // Kept alive when the scene is replaced (World::keepAcrossScenes).
    bool keptAcrossScenes() const { return keptAcrossScenes_; }

private:
    friend class World;
    friend class Component;
    friend class ObjectHandle;
    friend class Transform;
    void attachComponent(std::unique_ptr<Component> c);
    std::unique_ptr<SceneObject> detachFromParent();
    void setWorldRecursive(World* w);

    Transform transform_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool keptAcrossScenes_ = false;
    World* world_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t handleIndex_ = 0;
    uint32_t handleGeneration_ = 0;
};

}  // namespace eng
