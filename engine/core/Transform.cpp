/*
 * Stores only local position, rotation and scale, and works out world values on demand by
 * recursing through the parents, so no cached pose can go stale. Setters for world values convert
 * to local ones first. Every local setter raises a change count on the object and on all its
 * descendants, since their world pose moves with it.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace eng {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float r = degrees * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Setting a child's position to itself changes nothing but its count, and through markChanged
// reaches the grandchildren too.
void bumpChildren(SceneObject& o) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        SceneObject* ch = o.child(i);
        ch->transform().setLocalPosition(ch->transform().localPosition());
    }
}
}  // namespace

void Transform::markChanged() {
    ++changeCount_;
    bumpChildren(owner_);
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markChanged();
}

void Transform::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    markChanged();
}

void Transform::setLocalScale(Vec2 s) {
    localScale_ = s;
    markChanged();
}

Vec3 Transform::position() const {
    const SceneObject* parent = owner_.parent();
    if (!parent) return localPosition_;
    const Transform& pt = parent->transform();
    Vec2 xy = pt.transformPoint(localPosition_.xy());
    // z is simply added up along the parents; rotation and scale act on x and y only.
    return {xy.x, xy.y, pt.position().z + localPosition_.z};
}

void Transform::setPosition(Vec3 p) {
    const SceneObject* parent = owner_.parent();
    if (!parent) {
        setLocalPosition(p);
        return;
    }
    const Transform& pt = parent->transform();
    Vec2 local = pt.inverseTransformPoint(p.xy());
    setLocalPosition({local.x, local.y, p.z - pt.position().z});
}

float Transform::rotation() const {
    const SceneObject* parent = owner_.parent();
    // Angles are summed without wrapping, so 270 under 180 reads as 450.
    return parent ? parent->transform().rotation() + localRotation_ : localRotation_;
}

void Transform::setRotation(float degrees) {
    const SceneObject* parent = owner_.parent();
    setLocalRotation(parent ? degrees - parent->transform().rotation() : degrees);
}

Vec2 Transform::lossyScale() const {
    const SceneObject* parent = owner_.parent();
    if (!parent) return localScale_;
    Vec2 ps = parent->transform().lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y};
}

Vec2 Transform::transformPoint(Vec2 local) const {
    Vec2 s = lossyScale();
    Vec2 scaled{local.x * s.x, local.y * s.y};
    // Scale, then rotate, then move: local (1, 0) with scale 2, rotation 90 and position (10, 0)
    // gives (10, 2).
    return rotate(scaled, rotation()) + position().xy();
}

Vec2 Transform::inverseTransformPoint(Vec2 world) const {
    // Undoes transformPoint in reverse order: (10, 2) becomes (0, 2), then (2, 0), then (1, 0)
    // after the division.
    Vec2 d = rotate(world - position().xy(), -rotation());
    Vec2 s = lossyScale();
    // A zero scale flattens that axis and has no inverse, so 0 is returned instead of dividing by
    // zero.
    return {s.x != 0.0f ? d.x / s.x : 0.0f, s.y != 0.0f ? d.y / s.y : 0.0f};
}

// Writes the fields directly instead of using the setters, so this object's own change count stays
// as it was; z is left alone.
void Transform::setPoseFromPhysics(Vec2 worldPos, float worldRotationDegrees) {
    const SceneObject* parent = owner_.parent();
    if (!parent) {
        localPosition_.x = worldPos.x;
        localPosition_.y = worldPos.y;
        localRotation_ = worldRotationDegrees;
    } else {
        const Transform& pt = parent->transform();
        Vec2 local = pt.inverseTransformPoint(worldPos);
        localPosition_.x = local.x;
        localPosition_.y = local.y;
        localRotation_ = worldRotationDegrees - pt.rotation();
    }
    // Children follow their body, but they were not moved "from code".
    bumpChildren(owner_);
}

}  // namespace eng
