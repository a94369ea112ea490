/*
 * Implements the object tree: parents own children through unique_ptr, and back pointers to the
 * parent and the World are updated whenever an object moves. Changes to components and to the
 * effective active state are reported to the World, if there is one. Moving an object detaches it
 * from its old owner, attaches it to the new one, then restores its pose if asked.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace eng {

SceneObject::SceneObject(std::string nameIn) : name(std::move(nameIn)), transform_(*this) {
    handleIndex_ = handles::acquire(this, handleGeneration_);
}

SceneObject::~SceneObject() {
    // Children first, then components, so a component's destructor still sees its object.
    children_.clear();
    components_.clear();
    handles::release(handleIndex_);
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) return false;
    }
    return !destroyed_;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    // Taken before the flag flips, because the World is told the earlier effective state, which
    // also depends on the parents.
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    if (world_) world_->activeChanged(*this, wasActive);
}

SceneObject* SceneObject::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return const_cast<SceneObject*>(this);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& ch : children_) {
        if (ch->destroyed_ || ch->name != head) continue;
        if (rest.empty()) return ch.get();
        // A miss here does not end the search: siblings may share a name, so with two "Panel"
        // children the second is tried when the first has no "Button".
        if (SceneObject* found = ch->find(rest)) return found;
    }
    return nullptr;
}

std::string SceneObject::path() const {
    std::string p = "/" + name;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = "/" + o->name + p;
    return p;
}

void SceneObject::attachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Reported last, when the component already has its owner and its place in the list.
    if (world_) world_->componentAdded(ref);
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
    SceneObject& ref = *child;
    child->parent_ = this;
    children_.push_back(std::move(child));
    ref.setWorldRecursive(world_);
    // Writes the same value back to raise the change counts of the whole subtree, whose world pose
    // now depends on a new parent.
    ref.transform_.setLocalPosition(ref.transform_.localPosition());
    return ref;
}

std::unique_ptr<SceneObject> SceneObject::detachFromParent() {
    if (!parent_) return nullptr;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    // Ownership must leave the list before the erase, which would otherwise destroy this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this) return;
    for (SceneObject* p = newParent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // The world pose has to be read while the old parent is still linked.
    const Vec3 worldPos = transform_.position();
    const float worldRot = transform_.rotation();
    const bool wasActive = activeInHierarchy();
    std::unique_ptr<SceneObject> self;
    if (parent_) {
        self = detachFromParent();
    } else if (world_) {
        // An object without a parent is owned by its World, which hands it over here.
        self = world_->takeRoot(*this);
    }
    if (!self) return;  // not owned by anything we know about
    if (newParent) {
        newParent->addChild(std::move(self));
    } else if (world_) {
        world_->adoptRoot(std::move(self));
    }
    if (keepWorld) {
        // Converted to local values under the new parent: world x 5 below an unrotated, unscaled
        // parent at 3 becomes local x 2. Scale is not compensated.
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
    }
    // A move between two active parents, or two inactive ones, leaves the effective state alone
    // and is not reported.
    if (world_ && wasActive != activeInHierarchy()) world_->activeChanged(*this, wasActive);
}

void SceneObject::setWorldRecursive(World* w) {
    world_ = w;
    for (auto& ch : children_) ch->setWorldRecursive(w);
}

}  // namespace eng
