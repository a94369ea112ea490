#pragma once
// A burst of particles. On scene start (playOnStart) it emits `count` particles at its object's
// position; each flies at a random speed and angle (direction +- spread/2 degrees), falls with
// `gravity`, and fades from its start to its end size and colour over its random lifetime.
// Draws come from the cosmetic random generator, so effects never disturb a replayed run. With
// destroyWhenDone the effect's scene object destroys itself once the last particle has died.
//
// Scene JSON: {"type": "ParticleEffect", "count": 12, "lifetimeMin": 0.4, "lifetimeMax": 0.8,
//   "speedMin": 1, "speedMax": 3, "direction": 90, "spread": 360, "gravity": -4,
//   "startSize": 0.2, "endSize": 0, "startColor": "#FFFFFF", "endColor": "#FFFFFF00",
//   "sprite": "sprites/particles/particle_dot.svg" | null, "playOnStart": true,
//   "destroyWhenDone": true, "sortingLayer": "Foreground", "orderInLayer": 0,
//   "angularSpeed": 0}
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRef.h"

namespace eng {

class ParticleEffect : public Renderable {
public:
    int count = 12;
    float lifetimeMin = 0.5f;
    float lifetimeMax = 1.0f;
    float speedMin = 1.0f;
    float speedMax = 3.0f;
    float direction = 90.0f;   // degrees, 0 = +x, counter-clockwise
    float spread = 360.0f;     // full cone angle in degrees
    float gravity = 0.0f;      // world units / s^2 along y (negative falls)
    float startSize = 0.2f;    // world units
    float endSize = 0.0f;
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);
    float angularSpeed = 0.0f;  // max spin, degrees / s (random in +-)
    SpriteRef sprite;           // empty: a soft round dot
    bool playOnStart = true;
    bool destroyWhenDone = true;

    // Emits count more particles now.
    void play();
    void emit(int n);
    size_t aliveCount() const { return particles_.size(); }
    bool playing() const { return !particles_.empty(); }

    void onSceneStart() override;
    void onFrame() override;
    int draw(const WorldView& view) override;
    const void* batchKey() const override;

private:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age;
        float lifetime;
        float rotation;
        float spin;
    };
    std::vector<Particle> particles_;
    bool played_ = false;
    Sprite resolved_;
    float resolvedScale_ = 0.0f;
};

}  // namespace eng
