/*
 * Simulates and draws a burst of particles that live in world space. Playing emits them, each
 * frame ages and moves them and removes the dead, and drawing blends size and colour by the share
 * of life used up. One sprite raster, picked for the larger of the two end sizes, serves all
 * particles and is kept between draws.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/SpriteRefField.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

// The strings are the names scene files use, so renaming one breaks the scenes that set it.
ENG_REGISTER_COMPONENT(ParticleEffect, [](auto& t) {
    t.field("count", &ParticleEffect::count);
    t.field("lifetimeMin", &ParticleEffect::lifetimeMin);
    t.field("lifetimeMax", &ParticleEffect::lifetimeMax);
    t.field("speedMin", &ParticleEffect::speedMin);
    t.field("speedMax", &ParticleEffect::speedMax);
    t.field("direction", &ParticleEffect::direction);
    t.field("spread", &ParticleEffect::spread);
    t.field("gravity", &ParticleEffect::gravity);
    t.field("startSize", &ParticleEffect::startSize);
    t.field("endSize", &ParticleEffect::endSize);
    t.field("startColor", &ParticleEffect::startColor);
    t.field("endColor", &ParticleEffect::endColor);
    t.field("angularSpeed", &ParticleEffect::angularSpeed);
    t.field("sprite", &ParticleEffect::sprite);
    t.field("playOnStart", &ParticleEffect::playOnStart);
    t.field("destroyWhenDone", &ParticleEffect::destroyWhenDone);
    // Base-class members need the derived member-pointer type.
    t.field("sortingLayer", static_cast<SortingLayer ParticleEffect::*>(&Renderable::sortingLayer));
    t.field("orderInLayer", static_cast<int ParticleEffect::*>(&Renderable::orderInLayer));
});

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The soft round dot used when an effect names no sprite.
const SpriteRef& defaultDot() {
    static const SpriteRef dot = SpriteRef::fromAsset("sprites/particles/particle_dot.svg");
    return dot;
}

// Rounds a scale to quarter steps of a power of two, so a slowly changing zoom does not ask for a
// new raster each frame. For 3, log2 is 1.585, times 4 is 6.34, rounded 6, and 2^1.5 gives 2.83.
float quantizeScale(float s) {
    s = std::clamp(s, 1.0f / 64.0f, 16.0f);
    return std::exp2(std::round(std::log2(s) * 4.0f) / 4.0f);
}

}  // namespace

void ParticleEffect::onSceneStart() {
    if (playOnStart) play();
}

void ParticleEffect::play() {
    played_ = true;
    emit(count);
}

// The origin is read once, so particles already flying do not follow the object when it moves.
// Direction 90 with spread 60 gives angles from 60 to 120 degrees. Calling this directly does not
// count as played, so it does not by itself lead to destroyWhenDone taking effect.
void ParticleEffect::emit(int n) {
    if (n <= 0) return;
    Random& rng = world().cosmeticRandom();
    const Vec2 origin = transform().position().xy();
    particles_.reserve(particles_.size() + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Particle p;
        const float angle = (direction + rng.range(-spread * 0.5f, spread * 0.5f)) * kDegToRad;
        const float speed = rng.range(speedMin, speedMax);
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.age = 0.0f;
        // The lower bound keeps the division by lifetime in draw() away from zero.
        p.lifetime = std::max(1e-3f, rng.range(lifetimeMin, lifetimeMax));
        p.rotation = angularSpeed != 0.0f ? rng.range(0.0f, 360.0f) : 0.0f;
        p.spin = angularSpeed != 0.0f ? rng.range(-angularSpeed, angularSpeed) : 0.0f;
        particles_.push_back(p);
    }
}

void ParticleEffect::onFrame() {
    const float dt = world().time().delta;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but changes their
            // order. The index stays put so the moved particle still gets its update this frame.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position: from rest with gravity -4 and a step of 0.5 s, it
        // becomes -2 and the particle moves by -1 in this same step.
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }
    // The played flag keeps an effect with playOnStart off from being destroyed while it still
    // waits for its first play().
    if (played_ && particles_.empty() && destroyWhenDone) world().destroy(sceneObject());
}

// Sorting asks for this before drawing, so it sees the texture of an earlier draw, or null before
// the first.
const void* ParticleEffect::batchKey() const { return resolved_.texture.get(); }

int ParticleEffect::draw(const WorldView& view) {
    if (particles_.empty()) return 0;
    const SpriteRef& ref = sprite.empty() ? defaultDot() : sprite;
    const float biggest = std::max(startSize, endSize) * view.pixelsPerUnit;
    if (!ref.empty() && ref.naturalSize.y > 0.0f && biggest > 0.0f) {
        // A size of 0.2 at 100 pixels per unit is 20 pixels; over a natural height of 64 that is
        // 0.3125, which rounds to about 0.297.
        const float q = quantizeScale(biggest / ref.naturalSize.y);
        if (!resolved_.valid() || q != resolvedScale_) {
            resolved_ = view.sprites->getScaled(ref, q);
            resolvedScale_ = q;
        }
    }
    // Particle size means height, and the width follows the sprite: a 32 by 16 sprite gives 2.
    const float aspect = ref.naturalSize.y > 0.0f ? ref.naturalSize.x / ref.naturalSize.y : 1.0f;
    int drawn = 0;
    for (const Particle& p : particles_) {
        // Stays below 1, because onFrame() removes a particle once its age reaches its lifetime.
        const float t = p.age / p.lifetime;
        const float sizePx = lerp(startSize, endSize, t) * view.pixelsPerUnit;
        if (sizePx <= 0.05f) continue;
        Quad q;
        q.position = view.toScreen(p.position);
        q.size = {sizePx * aspect, sizePx};
        q.rotation = p.rotation;
        q.color = Color::lerp(startColor, endColor, t);
        if (q.color.a <= 0.0f) continue;
        // Without a valid raster the particles appear as plain coloured quads.
        if (resolved_.valid()) {
            view.renderer->drawSprite(resolved_, q);
        } else {
            view.renderer->fillQuad(q);
        }
        ++drawn;
    }
    return drawn;
}

}  // namespace eng
