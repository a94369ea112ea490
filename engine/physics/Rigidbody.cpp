#include "engine/physics/Rigidbody.h"

#include <box2d/box2d.h>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_ENUM(BodyType, {{"Dynamic", int(BodyType::Dynamic)},
                             {"Kinematic", int(BodyType::Kinematic)},
                             {"Static", int(BodyType::Static)}});

ENG_REGISTER_COMPONENT(Rigidbody, [](auto& t) {
    t.field("bodyType", &Rigidbody::bodyType);
    t.field("mass", &Rigidbody::mass);
    t.field("gravityScale", &Rigidbody::gravityScale);
    t.field("linearDamping", &Rigidbody::linearDamping);
    t.field("angularDamping", &Rigidbody::angularDamping);
    t.field("fixedRotation", &Rigidbody::fixedRotation);
    t.field("continuous", &Rigidbody::continuous);
});

namespace {
constexpr float kRadToDeg = 57.2957795f;
constexpr float kDegToRad = 0.0174532925f;
}  // namespace

Rigidbody::~Rigidbody() {
    if (physics_) physics_->forgetBody(*this);
}

void Rigidbody::onEnable() {
    if (!physics_) physics_ = world().service<PhysicsWorld>();
    if (physics_) physics_->enableBody(*this);
}

void Rigidbody::onDisable() {
    if (physics_) physics_->disableBody(*this);
}

Vec2 Rigidbody::velocity() const {
    if (!body_) return pendingVelocity_;
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody::setVelocity(Vec2 v) {
    if (!body_) {
        if (bodyType != BodyType::Static) pendingVelocity_ = v;
        return;
    }
    body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRadToDeg : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(float degreesPerSecond) {
    if (!body_) {
        if (bodyType != BodyType::Static) pendingAngularVelocity_ = degreesPerSecond;
        return;
    }
    body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody::addForce(Vec2 force) {
    if (body_) body_->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody::addImpulse(Vec2 impulse) {
    if (body_) body_->ApplyLinearImpulseToCenter(b2Vec2(impulse.x, impulse.y), true);
}

void Rigidbody::setBodyType(BodyType type) {
    bodyType = type;
    if (physics_ && body_) physics_->syncBodyNow(*this);
}

Vec2 Rigidbody::position() const {
    if (!body_) return transform().position().xy();
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

void Rigidbody::setPosition(Vec2 p) {
    transform().setPosition(p);
    if (physics_ && body_) physics_->syncBodyNow(*this);
}

float Rigidbody::rotation() const {
    return body_ ? body_->GetAngle() * kRadToDeg : transform().rotation();
}

}  // namespace eng
