#pragma once
// The ball: steers sideways toward the held pointer, pulls coins while the magnet runs, is
// pushed while the lightning runs, bounces off platform tops and reports the finish landing.
// Other components recognise the ball by this component on the touching collider's object.
#include <vector>

#include "engine/core.h"

namespace eng {
class Collider;
class Rigidbody;
class SpriteRenderer;
}  // namespace eng

class Player : public eng::Component {
public:
    float toVel = 2.5f;
    float maxVel = 15.0f;
    float gain = 5.0f;
    float maxForce = 40.0f;
    float radiusMagnet = 0.0f;
    int layerMagnet = 0;  // bit n = physics layer n
    float coinToVel = 2.5f;
    float coinMaxVel = 15.0f;
    float coinGain = 5.0f;
    float coinMaxForce = 40.0f;
    eng::Ref<eng::SpriteRenderer> playerSprite;

    void onSceneStart() override;
    void onPhysicsStep() override;
    void onFrame() override;
    void onCollisionStart(const eng::Collision& collision) override;

    // The steering force law on its own: the horizontal force for a ball at ballPos moving at
    // velocity towards target, with the given tuning.
    static float steeringForceX(eng::Vec2 ballPos, eng::Vec2 velocity, eng::Vec2 target,
                                float toVel, float maxVel, float gain, float maxForce);

    eng::Vec2 lastTouchPosition() const { return touchPosition; }
    int savedSpeedLevel() const { return speedLevel; }

private:
    void moveCharacterNew(eng::Vec2 targetPos);
    void attractCoin();
    void activateLightning();

    eng::Ref<eng::Rigidbody> rb2D;
    eng::Vec2 touchPosition{};
    int speedLevel = 0;
    std::vector<eng::Collider*> magnetHits_;  // reused, so a steady step does not allocate
};
