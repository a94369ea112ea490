/*
 * Passes velocity, force and pose calls on to a Box2D body that PhysicsWorld creates and destroys.
 * Until that body exists, velocities wait in pending fields and poses come from the transform. The
 * registered fields are plain data: PhysicsWorld compares them with the values it last applied
 * whenever it syncs. Angles are in degrees here and radians in Box2D.
 */
#include "engine/physics/Rigidbody.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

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

// A PhysicsWorld destroyed first has already nulled physics_; otherwise its body list would keep a
// dangling pointer.
Rigidbody::~Rigidbody() {
    if (physics_) physics_->forgetBody(*this);
}

// The first enable creates the body with the pending velocities; later ones switch the same body
// back on and sync it.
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

namespace {
// Speeds from game code that would overflow the solver: not a number is no speed, and the rest
// is held below the speed of a bullet many times over.
constexpr float kMaxSpeed = 1.0e5f;
// NaN needs its own test because it passes through clamp unchanged; infinity becomes kMaxSpeed.
float sane(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kMaxSpeed, kMaxSpeed); }
Vec2 sane(Vec2 v) { return {sane(v.x), sane(v.y)}; }
}  // namespace

void Rigidbody::setVelocity(Vec2 v) {
    v = sane(v);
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
    degreesPerSecond = std::isnan(degreesPerSecond) ? 0.0f : std::clamp(degreesPerSecond, -1.0e7f, 1.0e7f);
    if (!body_) {
        if (bodyType != BodyType::Static) pendingAngularVelocity_ = degreesPerSecond;
        return;
    }
    body_->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody::addForce(Vec2 force) {
    force = {std::isnan(force.x) ? 0.0f : std::clamp(force.x, -1.0e9f, 1.0e9f),
             std::isnan(force.y) ? 0.0f : std::clamp(force.y, -1.0e9f, 1.0e9f)};
    // Without a body the force is dropped, not stored as a velocity would be.
    if (body_) body_->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody::addImpulse(Vec2 impulse) {
    impulse = sane(impulse);
    // Takes effect at once, using the mass last applied: an impulse of 6 on a mass of 2 adds 3 to
    // the speed.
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
    // The transform must change first: syncBodyNow moves the body only when the change count
    // differs.
    transform().setPosition(p);
    if (physics_ && body_) physics_->syncBodyNow(*this);
}

float Rigidbody::rotation() const {
    return body_ ? body_->GetAngle() * kRadToDeg : transform().rotation();
}

}  // namespace eng
