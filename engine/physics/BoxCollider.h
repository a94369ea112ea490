#pragma once
// An axis-aligned box in the object's local space (rotating with the object).
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
public:
    Vec2 size{1.0f, 1.0f};  // full width and height before scaling

    ColliderShape shape() const override { return ColliderShape::Box; }
    // Changes the size and rebuilds the shape at once (walls and triggers fitted to the screen).
    void setSize(Vec2 s);

protected:
    Vec2 shapeExtent() const override { return size; }
};

}  // namespace eng
