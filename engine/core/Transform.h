#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
#include <cstdint>

#include "engine/core/Math.h"

namespace eng {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    // Local values (relative to the parent).
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    float localRotation() const { return localRotation_; }  // degrees about z, counter-clockwise
    void setLocalRotation(float degrees);
    Vec2 localScale() const { return localScale_; }
    void setLocalScale(Vec2 s);
    void setLocalScale(float uniform) { setLocalScale(Vec2{uniform, uniform}); }

    // World values, composed through the parents.
    Vec3 position() const;
    void setPosition(Vec3 p);
    void setPosition(Vec2 p) { setPosition(Vec3{p.x, p.y, position().z}); }
    float rotation() const;
    void setRotation(float degrees);
    Vec2 lossyScale() const;
    void translate(Vec3 d) { setPosition(position() + d); }

    Vec2 transformPoint(Vec2 local) const;         // local -> world
    Vec2 inverseTransformPoint(Vec2 world) const;  // world -> local

    // Bumped by every change made from code, here or in a parent; the physics layer compares it
    // to move bodies whose transform was set directly.
    uint32_t changeCount() const { return changeCount_; }
    // Used by the physics layer to write a body's pose back without marking it as a code move.
    void setPoseFromPhysics(Vec2 worldPos, float worldRotationDegrees);

    SceneObject& sceneObject() const { return owner_; }

private:
    void markChanged();
    SceneObject& owner_;
    Vec3 localPosition_{};
    float localRotation_ = 0.0f;
    Vec2 localScale_{1.0f, 1.0f};
    uint32_t changeCount_ = 0;
};

}  // namespace eng
