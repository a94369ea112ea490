#pragma once
// Scene fields shared by every collider type, for their registrations.
#include "engine/physics/Collider.h"

namespace eng {

template <class T, class Builder>
void registerColliderFields(Builder& t) {
    t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
    t.field("offset", static_cast<Vec2 T::*>(&Collider::offset));
    t.field("friction", static_cast<float T::*>(&Collider::friction));
    t.field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}

}  // namespace eng
