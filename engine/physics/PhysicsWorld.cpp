#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace eng {
namespace {

constexpr float kDegToRad = 0.0174532925f;
constexpr float kRadToDeg = 57.2957795f;
// Shapes thinner than this would have no area; Box2D needs some.
constexpr float kMinHalfExtent = 0.005f;
constexpr float kGeomEpsilon = 1e-5f;

b2BodyType toBox2d(BodyType t) {
    switch (t) {
    case BodyType::Kinematic:
        return b2_kinematicBody;
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Dynamic:
        break;
    }
    return b2_dynamicBody;
}

Collider* colliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Destroyed itself or below a destroyed parent (whose children are being marked right now).
bool goneOrUnder(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent()) {
        if (p->isDestroyed()) return true;
    }
    return false;
}

Vec2 rotated(Vec2 v, float radians) {
    // Most shapes are not turned: cos(±0) is 1 and sin(±0) is ±0 exactly, with no call into the
    // maths library (whose tables a run that never turns anything need not map).
    const bool turned = radians != 0.0f;
    const float c = turned ? std::cos(radians) : 1.0f, s = turned ? std::sin(radians) : radians;
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The physics engine stops the program on a position, angle or size that is not finite. Scene
// data is held to finite floats, but products of large ones (a far position at a large scale)
// still overflow: such values are brought back to the world's edge, with one warning a run.
constexpr float kWorldLimit = 1.0e7f;  // metres from the origin, far beyond any level

float inWorld(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -kWorldLimit, kWorldLimit);
}

bool clampedAny = false;

Vec2 inWorld(Vec2 p, const SceneObject& o) {
    const Vec2 q{inWorld(p.x), inWorld(p.y)};
    if ((q.x != p.x || q.y != p.y) && !clampedAny) {
        clampedAny = true;
        logWarning("physics: '" + o.name + "' is outside the world (beyond " +
                   std::to_string(static_cast<long>(kWorldLimit)) + " m, or not a number); its body is kept at the edge");
    }
    return q;
}

// Angles are left as they are unless they are not finite or so large that turning them loses
// every digit (then one turn is taken off as often as it fits).
float angleInWorld(float radians) {
    if (!std::isfinite(radians)) return 0.0f;
    return std::fabs(radians) > 1.0e4f ? std::remainder(radians, 6.283185307f) : radians;
}

bool near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) <= kGeomEpsilon && std::fabs(a.y - b.y) <= kGeomEpsilon; }

// A collider's shape in its body's frame.
struct Geom {
    Vec2 center;
    float angle = 0.0f;
    Vec2 half;  // half size of a box; radius in x (and y) for a circle
};

struct ContactEvent {
    Ref<Collider> a;
    Ref<Collider> b;
    bool trigger = false;
    Vec2 normal;  // from a toward b
    Vec2 point;
    Vec2 velocityA;
    Vec2 velocityB;
};

// A contact that was touching when its body changed type. Box2D drops and re-creates such
// contacts; their second start is not news to the game and is not reported.
struct HeldContact {
    Ref<Rigidbody> body;
    Ref<Collider> a;
    Ref<Collider> b;
    int dynamicSteps = 0;  // steps taken since, with the body dynamic
};

}  // namespace

class ContactGatherer : public b2ContactListener {
public:
    std::vector<ContactEvent>* events = nullptr;
    std::vector<HeldContact>* held = nullptr;

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider* ca = colliderOf(fa);
        Collider* cb = colliderOf(fb);
        if (!ca || !cb) return;
        for (size_t i = 0; i < held->size(); ++i) {
            const HeldContact& h = (*held)[i];
            Collider* ha = h.a.get();
            Collider* hb = h.b.get();
            if ((ha == ca && hb == cb) || (ha == cb && hb == ca)) {
                held->erase(held->begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
        ContactEvent e;
        e.a = Ref<Collider>(ca);
        e.b = Ref<Collider>(cb);
        e.trigger = fa->IsSensor() || fb->IsSensor();
        if (!e.trigger) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            const int count = contact->GetManifold()->pointCount;
            b2Vec2 p = fa->GetBody()->GetWorldCenter();
            if (count == 1) p = wm.points[0];
            if (count >= 2) p = 0.5f * (wm.points[0] + wm.points[1]);
            const b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(p);
            const b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
            e.normal = {wm.normal.x, wm.normal.y};
            e.point = {p.x, p.y};
            e.velocityA = {va.x, va.y};
            e.velocityB = {vb.x, vb.y};
        }
        events->push_back(e);
    }
};

struct PhysicsWorld::Impl {
    b2World world{b2Vec2(0.0f, -9.81f)};
    ContactGatherer gatherer;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<ContactEvent> events;
    std::vector<ContactEvent> delivering;
    std::vector<HeldContact> held;
    uint64_t unloads = 0;  // bumped by sceneUnloaded; a delivery in progress stops

    Rigidbody* nearestBody(const SceneObject& o, const PhysicsWorld* self) const {
        for (const SceneObject* p = &o; p; p = p->parent()) {
            auto* rb = p->getComponent<Rigidbody>();
            if (rb && rb->body_ && rb->physics_ == self) return rb;
        }
        return nullptr;
    }

    static Geom geomFor(const Collider& c, const Rigidbody* rb) {
        const Transform& t = c.transform();
        const Vec2 scale = t.lossyScale();
        const Vec2 ext = c.shapeExtent();
        Geom g;
        if (c.shape() == ColliderShape::Box) {
            g.half = {std::max(std::fabs(ext.x * scale.x) * 0.5f, kMinHalfExtent),
                      std::max(std::fabs(ext.y * scale.y) * 0.5f, kMinHalfExtent)};
        } else {
            const float r = std::max(std::fabs(ext.x) * std::max(std::fabs(scale.x), std::fabs(scale.y)),
                                     kMinHalfExtent);
            g.half = {r, r};
        }
        g.half = {std::min(inWorld(g.half.x), kWorldLimit), std::min(inWorld(g.half.y), kWorldLimit)};
        g.half = {std::max(g.half.x, kMinHalfExtent), std::max(g.half.y, kMinHalfExtent)};
        if (!rb || &rb->sceneObject() == &c.sceneObject()) {
            // The body sits at the object's own pose.
            g.center = {c.offset.x * scale.x, c.offset.y * scale.y};
            g.angle = 0.0f;
        } else {
            const Transform& bt = rb->transform();
            const float bodyRot = bt.rotation() * kDegToRad;
            g.center = rotated(t.transformPoint(c.offset) - bt.position().xy(), -bodyRot);
            g.angle = t.rotation() * kDegToRad - bodyRot;
        }
        g.center = {inWorld(g.center.x), inWorld(g.center.y)};
        g.angle = angleInWorld(g.angle);
        return g;
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->gatherer.events = &impl_->events;
    impl_->gatherer.held = &impl_->held;
    impl_->world.SetContactListener(&impl_->gatherer);
    // Few bodies, and bodies moved from code must never be left asleep on a moved platform.
    impl_->world.SetAllowSleeping(false);
    impl_->events.reserve(64);
    impl_->delivering.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive the simulation: they forget it and keep their values.
    for (Rigidbody* rb : impl_->bodies) {
        rb->physics_ = nullptr;
        rb->body_ = nullptr;
    }
    for (Collider* c : impl_->colliders) {
        c->physics_ = nullptr;
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
        c->listed_ = false;
    }
}

void PhysicsWorld::install(World& world) {
    world.addSystem(this);
    world.setService<PhysicsWorld>(this);
}

Vec2 PhysicsWorld::gravity() const {
    const b2Vec2 g = impl_->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 g) { impl_->world.SetGravity(b2Vec2(g.x, g.y)); }

int PhysicsWorld::bodyCount() const { return impl_->world.GetBodyCount(); }

// ---------------------------------------------------------------- bodies

void PhysicsWorld::enableBody(Rigidbody& rb) {
    rb.physics_ = this;
    if (rb.body_) {
        rb.body_->SetEnabled(true);
        syncBodyNow(rb);
        return;
    }
    const Transform& t = rb.transform();
    b2BodyDef def;
    def.type = toBox2d(rb.bodyType);
    const Vec2 p = inWorld(t.position().xy(), rb.sceneObject());
    def.position.Set(p.x, p.y);
    def.angle = angleInWorld(t.rotation() * kDegToRad);
    def.linearVelocity.Set(rb.pendingVelocity_.x, rb.pendingVelocity_.y);
    def.angularVelocity = rb.pendingAngularVelocity_ * kDegToRad;
    rb.body_ = impl_->world.CreateBody(&def);
    rb.syncedChange_ = t.changeCount();
    impl_->bodies.push_back(&rb);
    applyBodySettings(rb, true);

    // Colliders already simulated in this subtree now belong to this body.
    std::vector<Collider*> colliders;
    rb.sceneObject().getComponentsInChildren<Collider>(colliders, false);
    for (Collider* c : colliders) {
        if (c->physics_ == this && c->fixture_ && c->attached_ != &rb &&
            impl_->nearestBody(c->sceneObject(), this) == &rb) {
            attachCollider(*c);
        }
    }
    applyMass(rb);
}

void PhysicsWorld::disableBody(Rigidbody& rb) {
    if (rb.body_) rb.body_->SetEnabled(false);
}

void PhysicsWorld::destroyBody(Rigidbody& rb) {
    if (!rb.body_) return;
    for (b2Fixture* f = rb.body_->GetFixtureList(); f; f = f->GetNext()) {
        if (Collider* c = colliderOf(f)) {
            c->fixture_ = nullptr;
            c->attached_ = nullptr;
        }
    }
    impl_->world.DestroyBody(rb.body_);
    rb.body_ = nullptr;
}

void PhysicsWorld::forgetBody(Rigidbody& rb) {
    destroyBody(rb);
    std::erase(impl_->bodies, &rb);
    rb.physics_ = nullptr;
}

void PhysicsWorld::syncBodyNow(Rigidbody& rb) {
    if (!rb.body_) return;
    applyBodySettings(rb, false);
    const Transform& t = rb.transform();
    if (t.changeCount() != rb.syncedChange_) {
        const Vec2 p = inWorld(t.position().xy(), rb.sceneObject());
        rb.body_->SetTransform(b2Vec2(p.x, p.y), angleInWorld(t.rotation() * kDegToRad));
        rb.syncedChange_ = t.changeCount();
    }
}

void PhysicsWorld::applyBodySettings(Rigidbody& rb, bool force) {
    b2Body* b = rb.body_;
    bool massDirty = force;
    if (force || rb.bodyType != rb.appliedType_) {
        if (!force) {
            // Box2D drops the body's contacts on a type change; remember the touching ones.
            for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
                if (!e->contact->IsTouching()) continue;
                Collider* ca = colliderOf(e->contact->GetFixtureA());
                Collider* cb = colliderOf(e->contact->GetFixtureB());
                if (ca && cb) impl_->held.push_back({Ref<Rigidbody>(&rb), Ref<Collider>(ca), Ref<Collider>(cb)});
            }
        }
        b->SetType(toBox2d(rb.bodyType));
        rb.appliedType_ = rb.bodyType;
        massDirty = true;
    }
    if (force || rb.fixedRotation != rb.appliedFixedRotation_) {
        b->SetFixedRotation(rb.fixedRotation);
        rb.appliedFixedRotation_ = rb.fixedRotation;
        massDirty = true;
    }
    if (rb.mass != rb.appliedMass_) {
        rb.appliedMass_ = rb.mass;
        massDirty = true;
    }
    if (force || rb.gravityScale != rb.appliedGravityScale_) {
        b->SetGravityScale(rb.gravityScale);
        rb.appliedGravityScale_ = rb.gravityScale;
    }
    if (force || rb.linearDamping != rb.appliedLinearDamping_) {
        b->SetLinearDamping(rb.linearDamping);
        rb.appliedLinearDamping_ = rb.linearDamping;
    }
    if (force || rb.angularDamping != rb.appliedAngularDamping_) {
        b->SetAngularDamping(rb.angularDamping);
        rb.appliedAngularDamping_ = rb.angularDamping;
    }
    if (force || rb.continuous != rb.appliedContinuous_) {
        b->SetBullet(rb.continuous);
        rb.appliedContinuous_ = rb.continuous;
    }
    if (massDirty) applyMass(rb);
}

void PhysicsWorld::applyMass(Rigidbody& rb) {
    b2Body* b = rb.body_;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // Shapes give the centre and the spread of the mass; the field gives the total.
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    const float m = std::max(rb.mass, 1e-4f);
    if (md.mass > 0.0f) {
        md.I *= m / md.mass;
    } else {
        md.center.SetZero();
        md.I = 0.0f;
    }
    md.mass = m;
    b->SetMassData(&md);
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::attachCollider(Collider& c) {
    c.physics_ = this;
    if (!c.listed_) {
        impl_->colliders.push_back(&c);
        c.listed_ = true;
    }
    detachCollider(c);
    SceneObject& o = c.sceneObject();
    if (goneOrUnder(o) || !o.activeInHierarchy() || !c.enabled()) return;

    Rigidbody* rb = impl_->nearestBody(o, this);
    b2Body* body = nullptr;
    if (rb) {
        body = rb->body_;
    } else {
        const Transform& t = c.transform();
        b2BodyDef def;
        def.type = b2_staticBody;
        const Vec2 p = inWorld(t.position().xy(), c.sceneObject());
        def.position.Set(p.x, p.y);
        def.angle = angleInWorld(t.rotation() * kDegToRad);
        c.ownBody_ = impl_->world.CreateBody(&def);
        body = c.ownBody_;
    }

    Geom g = Impl::geomFor(c, rb);
    {
        // Box2D asserts on a shape it cannot weigh: no area, or a turning inertia lost to float
        // rounding when the shape is tiny for its distance from its body. Only absurd data comes
        // near that (a level spans a few hundred units): such a shape is at least a thousandth of
        // a unit across and at most 300 of its own sizes from its body.
        const float kMinHalf = 0.001f;
        auto fix = [kMinHalf](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinHalf) : kMinHalf; };
        g.half.x = fix(g.half.x);
        g.half.y = fix(g.half.y);
        if (!std::isfinite(g.center.x) || !std::isfinite(g.center.y)) g.center = {0.0f, 0.0f};
        const float size = c.shape() == ColliderShape::Box ? std::min(g.half.x, g.half.y) : g.half.x;
        const float reach = 300.0f * size;
        const float dist = std::sqrt(g.center.x * g.center.x + g.center.y * g.center.y);
        if (dist > reach) g.center = {g.center.x * (reach / dist), g.center.y * (reach / dist)};
    }
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fd;
    if (c.shape() == ColliderShape::Box) {
        box.SetAsBox(g.half.x, g.half.y, b2Vec2(g.center.x, g.center.y), g.angle);
        fd.shape = &box;
    } else {
        circle.m_p.Set(g.center.x, g.center.y);
        circle.m_radius = g.half.x;
        fd.shape = &circle;
    }
    fd.density = 1.0f;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.isSensor = c.isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.fixture_ = body->CreateFixture(&fd);
    c.attached_ = rb;
    c.seenChange_ = c.transform().changeCount();
    c.builtCenter_ = g.center;
    c.builtAngle_ = g.angle;
    c.builtHalf_ = g.half;
    c.builtTrigger_ = c.isTrigger;
    c.builtFriction_ = c.friction;
    c.builtBounciness_ = c.bounciness;
    if (rb) applyMass(*rb);
}

void PhysicsWorld::detachCollider(Collider& c) {
    if (c.fixture_) {
        b2Body* body = c.fixture_->GetBody();
        body->DestroyFixture(c.fixture_);
        c.fixture_ = nullptr;
        if (c.attached_ && c.attached_->body_ == body) applyMass(*c.attached_);
    }
    if (c.ownBody_) {
        impl_->world.DestroyBody(c.ownBody_);
        c.ownBody_ = nullptr;
    }
    c.attached_ = nullptr;
}

void PhysicsWorld::forgetCollider(Collider& c) {
    detachCollider(c);
    std::erase(impl_->colliders, &c);
    c.listed_ = false;
    c.physics_ = nullptr;
}

void PhysicsWorld::refreshCollider(Collider& c) {
    const uint32_t change = c.transform().changeCount();
    const bool moved = change != c.seenChange_;
    c.seenChange_ = change;
    // A move may also be a new parent, and with it a different body to belong to.
    if (moved && impl_->nearestBody(c.sceneObject(), this) != c.attached_) {
        attachCollider(c);
        return;
    }
    const Geom g = Impl::geomFor(c, c.attached_);
    if (!near(g.center, c.builtCenter_) || !near(g.half, c.builtHalf_) ||
        std::fabs(g.angle - c.builtAngle_) > kGeomEpsilon) {
        attachCollider(c);
        return;
    }
    if (c.isTrigger != c.builtTrigger_) {
        c.fixture_->SetSensor(c.isTrigger);
        c.builtTrigger_ = c.isTrigger;
    }
    if (c.friction != c.builtFriction_) {
        c.fixture_->SetFriction(c.friction);
        c.builtFriction_ = c.friction;
    }
    if (c.bounciness != c.builtBounciness_) {
        c.fixture_->SetRestitution(c.bounciness);
        c.builtBounciness_ = c.bounciness;
    }
    if (c.ownBody_ && moved) {
        const Transform& t = c.transform();
        const Vec2 p = inWorld(t.position().xy(), c.sceneObject());
        c.ownBody_->SetTransform(b2Vec2(p.x, p.y), angleInWorld(t.rotation() * kDegToRad));
    }
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::syncFromTransforms() {
    for (size_t i = 0; i < impl_->bodies.size(); ++i) syncBodyNow(*impl_->bodies[i]);
    for (size_t i = 0; i < impl_->colliders.size(); ++i) {
        Collider& c = *impl_->colliders[i];
        if (c.fixture_) refreshCollider(c);
    }
}

void PhysicsWorld::writeBack() {
    for (Rigidbody* rb : impl_->bodies) {
        b2Body* b = rb->body_;
        if (!b || !b->IsEnabled() || b->GetType() == b2_staticBody) continue;
        Transform& t = rb->transform();
        const b2Vec2 p = b->GetPosition();
        const float degrees = b->GetAngle() * kRadToDeg;
        const Vec3 cur = t.position();
        if (cur.x != p.x || cur.y != p.y || t.rotation() != degrees) t.setPoseFromPhysics({p.x, p.y}, degrees);
        rb->syncedChange_ = t.changeCount();
    }
}

void PhysicsWorld::physicsStep(World& world, float dt) {
    syncFromTransforms();
    impl_->events.clear();
    // Box2D clears the step's forces itself at the end of Step.
    impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
    writeBack();
    // A re-created contact starts within two steps of its body turning dynamic (one to find
    // the pair, one to touch); a held contact that has not come back by then has ended.
    std::erase_if(impl_->held, [](HeldContact& h) {
        Rigidbody* rb = h.body.get();
        if (!rb) return true;
        if (rb->appliedType_ == BodyType::Dynamic) ++h.dynamicSteps;
        return h.dynamicSteps >= 2;
    });
    deliver();
}

namespace {

template <class Fn>
void callComponents(SceneObject& o, Fn&& fn) {
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (c->created() && c->isActiveAndEnabled()) fn(*c);
        if (o.isDestroyed() || !o.activeInHierarchy()) return;
    }
}

// The receiving collider's object must still be live and active, and the contact must still
// exist: the other collider not destroyed, deactivated or disabled by an earlier callback.
bool deliverable(Collider* self, Collider* other) {
    return self && other && self->simulated() && other->simulated() && self->sceneObject().activeInHierarchy();
}

}  // namespace

void PhysicsWorld::deliver() {
    std::swap(impl_->events, impl_->delivering);
    const uint64_t unloads = impl_->unloads;
    for (size_t i = 0; i < impl_->delivering.size(); ++i) {
        if (impl_->unloads != unloads) break;
        const ContactEvent e = impl_->delivering[i];
        for (int side = 0; side < 2; ++side) {
            if (impl_->unloads != unloads) break;
            Collider* self = (side == 0 ? e.a : e.b).get();
            Collider* other = (side == 0 ? e.b : e.a).get();
            if (!deliverable(self, other)) continue;
            if (e.trigger) {
                callComponents(self->sceneObject(), [&](Component& c) { c.onTriggerEnter(*other); });
            } else {
                Collision col;
                col.collider = other;
                col.otherObject = &other->sceneObject();
                col.otherRigidbody = other->attachedRigidbody();
                col.point = e.point;
                col.normal = side == 0 ? -e.normal : e.normal;
                col.relativeVelocity = side == 0 ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
                callComponents(self->sceneObject(), [&](Component& c) { c.onCollisionStart(col); });
            }
        }
    }
    impl_->delivering.clear();
}

// ---------------------------------------------------------------- world events

void PhysicsWorld::objectDestroyed(SceneObject& object) {
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* comp = object.component(i);
        if (auto* rb = dynamic_cast<Rigidbody*>(comp); rb && rb->physics_ == this) forgetBody(*rb);
        if (auto* c = dynamic_cast<Collider*>(comp); c && c->physics_ == this) forgetCollider(*c);
    }
}

void PhysicsWorld::sceneUnloaded(World& world) {
    ++impl_->unloads;
    impl_->events.clear();
    impl_->held.clear();
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::overlapCircle(Vec2 center, float radius, uint32_t layerMask, std::vector<Collider*>& out) {
    out.clear();
    syncFromTransforms();
    struct Query : b2QueryCallback {
        Vec2 center;
        float radius = 0.0f;
        uint32_t mask = 0;
        std::vector<Collider*>* out = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (!c) return true;
            const SceneObject& o = c->sceneObject();
            if (o.layer < 0 || o.layer > 31 || ((mask >> o.layer) & 1u) == 0) return true;
            if (!o.activeInHierarchy() || !f->GetBody()->IsEnabled()) return true;
            if (c->overlapsCircle(center, radius)) out->push_back(c);
            return true;
        }
    } q;
    q.center = center;
    q.radius = radius;
    q.mask = layerMask;
    q.out = &out;
    b2AABB box;
    box.lowerBound.Set(center.x - radius, center.y - radius);
    box.upperBound.Set(center.x + radius, center.y + radius);
    impl_->world.QueryAABB(&q, box);
}

std::vector<Collider*> PhysicsWorld::overlapCircle(Vec2 center, float radius, uint32_t layerMask) {
    std::vector<Collider*> out;
    overlapCircle(center, radius, layerMask, out);
    return out;
}

}  // namespace eng
