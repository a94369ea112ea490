/*
 * Links a collider to the physics world and answers geometry questions about its simulated shape.
 * Enabling looks the world up once and attaches, disabling detaches, and destruction has the world
 * forget the collider. The queries read the built values, not the public fields, which may have
 * changed since the shape was built.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

Collider::~Collider() {
    if (physics_) physics_->forgetCollider(*this);
}

void Collider::onEnable() {
    if (!physics_) physics_ = world().service<PhysicsWorld>();
    if (physics_) physics_->attachCollider(*this);
}

void Collider::onDisable() {
    if (physics_) physics_->detachCollider(*this);
}

void Collider::shapeChanged() {
    // Without a fixture there is nothing to rebuild; the next attach comes with onEnable().
    if (physics_ && fixture_) physics_->attachCollider(*this);
}

Vec2 Collider::worldCenter() const {
    if (!fixture_) return transform().transformPoint(offset);
    const b2Vec2 p = b2Mul(fixture_->GetBody()->GetTransform(), b2Vec2(builtCenter_.x, builtCenter_.y));
    return {p.x, p.y};
}

bool Collider::overlapsCircle(Vec2 center, float radius) const {
    if (!fixture_) return false;
    const b2Transform& xf = fixture_->GetBody()->GetTransform();
    // The circle's centre in the body's frame, then in the shape's own frame.
    const b2Vec2 inBody = b2MulT(xf, b2Vec2(center.x, center.y));
    const float dx = inBody.x - builtCenter_.x;
    const float dy = inBody.y - builtCenter_.y;
    if (shape() == ColliderShape::Circle) {
        // For a circle builtHalf_.x is the radius.
        const float reach = builtHalf_.x + radius;
        return dx * dx + dy * dy <= reach * reach;
    }
    const bool turned = builtAngle_ != 0.0f;  // as in PhysicsWorld's rotated(): exact, no maths call
    const float c = turned ? std::cos(builtAngle_) : 1.0f, s = turned ? std::sin(builtAngle_) : builtAngle_;
    // Turns the offset back by the box's angle, so that its sides lie along the axes.
    const float lx = c * dx + s * dy;
    const float ly = -s * dx + c * dy;
    // What is left is the distance to the nearest point of the box: 0.5 for lx 1.5 and half width
    // 1, 0 inside. Just touching counts as overlap.
    const float qx = lx - std::clamp(lx, -builtHalf_.x, builtHalf_.x);
    const float qy = ly - std::clamp(ly, -builtHalf_.y, builtHalf_.y);
    return qx * qx + qy * qy <= radius * radius;
}

}  // namespace eng
