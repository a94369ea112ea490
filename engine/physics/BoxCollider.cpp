/*
 * Registers the box's size beside the shared collider fields, and has a simulated shape rebuilt
 * when setSize() changes it.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/ColliderFields.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_COMPONENT(BoxCollider, [](auto& t) {
    registerColliderFields<BoxCollider>(t);
    t.field("size", &BoxCollider::size);
});

void BoxCollider::setSize(Vec2 s) {
    size = s;
    shapeChanged();
}

}  // namespace eng
