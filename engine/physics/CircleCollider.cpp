/*
 * Registers the circle's radius beside the shared collider fields; setRadius() stores it first,
 * then has a simulated shape rebuilt.
 */
#include "engine/physics/CircleCollider.h"

#include "engine/physics/ColliderFields.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_COMPONENT(CircleCollider, [](auto& t) {
    registerColliderFields<CircleCollider>(t);
    t.field("radius", &CircleCollider::radius);
});

void CircleCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}

}  // namespace eng
