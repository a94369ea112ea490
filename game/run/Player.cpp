/*
 * Moves the ball through its rigid body: each physics step turns a held pointer or a steer key
 * into a target x, feeds that to the steering law, then applies the abilities that GameControl's
 * flags switch on. Scene start has to come first, because it fetches the body that steering,
 * lightning and bouncing need and loads the saved speed level. Collisions are told apart by the
 * other object's tag.
 */
#include "game/run/Player.h"

#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "game/pickups/AddPoint.h"
#include "game/run/GameControl.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"
#include "game/services/SavedProgress.h"
#include "shared/Facts.h"

ENG_REGISTER_COMPONENT(Player, [](auto& t) {
    t.field("toVel", &Player::toVel);
    t.field("maxVel", &Player::maxVel);
    t.field("gain", &Player::gain);
    t.field("maxForce", &Player::maxForce);
    t.field("radiusMagnet", &Player::radiusMagnet);
    t.field("layerMagnet", &Player::layerMagnet);
    t.field("coinToVel", &Player::coinToVel);
    t.field("coinMaxVel", &Player::coinMaxVel);
    t.field("coinGain", &Player::coinGain);
    t.field("coinMaxForce", &Player::coinMaxForce);
    t.field("playerSprite", &Player::playerSprite);
});

namespace {

struct SpeedRow {
    float toVel;
    float maxForce;
};
// Steering strength by the saved speed upgrade, levels 1 to 5.
constexpr SpeedRow kSpeedTable[5] = {
    {4.0f, 40.0f}, {4.5f, 50.0f}, {5.5f, 60.0f}, {6.5f, 70.0f}, {8.0f, 80.0f}};

constexpr float kBounceForce = 300.0f;
constexpr double kBounceMinHeight = 0.35;
constexpr float kSlowDownFall = -9.81f;
constexpr float kMagnetFactor = 2.5f;

// Shortens v to maxLength and keeps its direction. The second test prevents a division by zero if
// maxLength is negative.
eng::Vec2 clampLength(eng::Vec2 v, float maxLength) {
    const float len = v.length();
    if (len > maxLength && len > 0.0f) return v * (maxLength / len);
    return v;
}

}  // namespace

// Distance gives a wished velocity, and the difference from the real velocity gives the force.
// With the header's default tuning, a target 2 to the right of a ball at rest gives a wish of 5
// and a force of 25, under the limit of 40. If the ball is falling at 10, the force is (25, 50),
// about 55.9 long, and scaling it to 40 leaves about 17.9 sideways.
float Player::steeringForceX(eng::Vec2 ballPos, eng::Vec2 velocity, eng::Vec2 target, float toVelIn,
                             float maxVelIn, float gainIn, float maxForceIn) {
    const eng::Vec2 d{target.x - ballPos.x, 0.0f};
    const eng::Vec2 v = clampLength(d * toVelIn, maxVelIn);
    const eng::Vec2 error = v - velocity;
    // The vertical part counts in the limit and is then dropped: a fast fall leaves less
    // sideways force once the limit binds.
    const eng::Vec2 f = clampLength(error * gainIn, maxForceIn);
    return f.x;
}

void Player::onSceneStart() {
    rb2D = getComponent<eng::Rigidbody>();
    speedLevel = SavedProgress(world()).upgradeLevel(SavedProgress::kSpeedLevel);
    // Level 1 reads row 0. A level outside 1 to 5 keeps the toVel and maxForce set on the
    // component.
    if (speedLevel >= 1 && speedLevel <= 5) {
        toVel = kSpeedTable[speedLevel - 1].toVel;
        maxForce = kSpeedTable[speedLevel - 1].maxForce;
    }
    // Done at scene start so that LevelProgressBar's marker, which copies the ball's picture on
    // the first frame, gets the chosen skin.
    if (ChosenBall::instance && playerSprite) {
        playerSprite->sprite = ChosenBall::instance->ballSkin.BallImage;
    }
}

void Player::onPhysicsStep() {
    eng::Rigidbody* body = rb2D.get();
    if (!body) return;
    const eng::Vec3 pos = transform().position();

    eng::Input* input = world().service<eng::Input>();
    eng::Camera* camera = eng::Camera::main(world());
    // A held pointer takes precedence over the keys, so the two never pull in the same step.
    const bool keySteer = input && camera && !input->pointerHeld() && input->steer() != 0;
    if (keySteer) {
        // Left or right on a keyboard or gamepad pulls as a finger held at that edge of the play
        // column would: the same target, so the same force and the same balance.
        const eng::Rect column = camera->column();
        const float edge = input->steer() < 0 ? column.x : column.x + column.width;
        const eng::Vec3 w = camera->screenToWorld(eng::Vec2{edge, column.height * 0.5f});
        touchPosition = eng::Vec2{w.x, w.y};
        moveCharacterNew(eng::Vec2{touchPosition.x, pos.y});
    } else if (input && camera && input->pointerHeld()) {
        const eng::Vec2 screen = input->pointerPosition();
        // Orthographic camera: the depth of the conversion does not change x and y.
        const eng::Vec3 w = camera->screenToWorld(screen);
        touchPosition = eng::Vec2{w.x, w.y};
        // Once the ball is exactly at the pointer's x, its sideways speed is cut at once and its
        // vertical speed kept; the steering law would only brake it by degrees.
        if (pos.x < touchPosition.x || pos.x > touchPosition.x) {
            moveCharacterNew(eng::Vec2{touchPosition.x, pos.y});
        } else {
            body->setVelocity(eng::Vec2{0.0f, body->velocity().y});
        }
    }

    GameControl* gc = GameControl::instance.get();
    if (!gc) return;
    if (gc->magnetAbility) attractCoin();
    // Lightning has two phases. While the buffer flag is clear, a push is added every step; once
    // it is set, the vertical speed is pinned instead. Pinning it anew each step keeps other
    // forces from building up speed, and the sideways speed stays under the player's control.
    if (gc->lightningAbility && !gc->lightningAbilityBuffer) activateLightning();
    if (gc->lightningAbility && gc->lightningAbilityBuffer) {
        body->setVelocity(eng::Vec2{body->velocity().x, kSlowDownFall});
    }
}

void Player::onFrame() {
    // The magnet's reach in the developer overlay; nothing in the game depends on it.
    auto* debug = world().service<eng::DebugDraw>();
    if (debug && debug->enabled) {
        debug->wireCircle(transform().position().xy(), radiusMagnet, eng::Color::hex(0xFF0000));
    }
}

// Needs a live body and does not test for one: onPhysicsStep, its caller, has already returned if
// there is none.
void Player::moveCharacterNew(eng::Vec2 targetPos) {
    eng::Rigidbody* body = rb2D.get();
    const eng::Vec3 pos = transform().position();
    const float fx =
        steeringForceX(pos.xy(), body->velocity(), targetPos, toVel, maxVel, gain, maxForce);
    body->addForce(eng::Vec2{fx, 0.0f});
}

// Pulls coins by the same law as the ball's steering, but along both axes. With the default
// tuning, a resting coin 2 away gets a wished speed of 2 * 2.5 * 2.5 = 12.5, hence a force of
// 62.5, which the limit cuts to 40.
void Player::attractCoin() {
    auto* physics = world().service<eng::PhysicsWorld>();
    if (!physics) return;
    const eng::Vec2 ball = transform().position().xy();
    physics->overlapCircle(ball, radiusMagnet, static_cast<uint32_t>(layerMagnet), magnetHits_);
    for (eng::Collider* c : magnetHits_) {
        eng::SceneObject& o = c->sceneObject();
        // The layer mask can let other objects through, so only those with an AddPoint and a body
        // of their own are pulled.
        if (!o.getComponent<AddPoint>()) continue;
        auto* coinBody = o.getComponent<eng::Rigidbody>();
        if (!coinBody) continue;
        const eng::Vec2 dir = ball - o.transform().position().xy();
        const eng::Vec2 v = clampLength(dir * coinToVel * kMagnetFactor, coinMaxVel);
        const eng::Vec2 f = clampLength((v - coinBody->velocity()) * coinGain, coinMaxForce);
        coinBody->addForce(f);
    }
}

void Player::activateLightning() {
    GameControl* gc = GameControl::instance.get();
    if (rb2D && gc) rb2D->addForce(eng::Vec2{0.0f, gc->lightningSpeed});
}

void Player::onCollisionStart(const eng::Collision& collision) {
    eng::SceneObject* other = collision.otherObject;
    eng::Rigidbody* body = rb2D.get();
    if (!other || !body) return;
    const eng::Vec3 pos = transform().position();
    if (other->tag == "Ground") {
        const double above = static_cast<double>(pos.y - other->transform().position().y);
        // Compares positions rather than contact normals, to tell a landing on top from a touch at
        // the side or below. A ball 0.5 above the platform's position bounces; one 0.3 above gets
        // neither the push nor the sound.
        if (above >= kBounceMinHeight) {
            body->addForce(eng::Vec2{0.0f, kBounceForce});
            if (AudioManager::instance) AudioManager::instance->Play(facts::sound::kBounce);
        }
    }
    // There is no height test here: any contact with the finish is reported.
    if (other->tag == "Finish_Ground") {
        if (GameControl* gc = GameControl::instance.get()) gc->playerWin(pos.x, pos.y);
    }
}
