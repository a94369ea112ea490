#pragma once
// A circle; its radius scales with the larger of the object's two scale factors.
#include "engine/physics/Collider.h"

namespace eng {

class CircleCollider : public Collider {
public:
    float radius = 0.5f;

    ColliderShape shape() const override { return ColliderShape::Circle; }
    void setRadius(float r);

protected:
    Vec2 shapeExtent() const override { return {radius, radius}; }
};

}  // namespace eng
