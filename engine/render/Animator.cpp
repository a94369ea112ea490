/*
 * Plays keyframed tracks onto the object that carries the component. Each frame onFrame advances a
 * running clock and apply turns it into a position on the tracks, evaluates them and writes the
 * results to the transform and to the object's tint target. Scale is worked out from a base
 * captured once, while position and rotation are added as the difference from what was last
 * applied. That is why captureBase must run before the first write to the scale.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/EasingCurveField.h"
#include "engine/render/Tintable.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

// The strings are the spellings scene files use for a track's property, so changing one stops
// existing scenes from matching it.
ENG_REGISTER_ENUM(AnimProperty, {{"alpha", static_cast<int>(AnimProperty::Alpha)},
                                 {"color.r", static_cast<int>(AnimProperty::ColorR)},
                                 {"color.g", static_cast<int>(AnimProperty::ColorG)},
                                 {"color.b", static_cast<int>(AnimProperty::ColorB)},
                                 {"scale", static_cast<int>(AnimProperty::Scale)},
                                 {"scale.x", static_cast<int>(AnimProperty::ScaleX)},
                                 {"scale.y", static_cast<int>(AnimProperty::ScaleY)},
                                 {"position.x", static_cast<int>(AnimProperty::PositionX)},
                                 {"position.y", static_cast<int>(AnimProperty::PositionY)},
                                 {"rotation", static_cast<int>(AnimProperty::Rotation)}});

ENG_REGISTER_STRUCT(AnimationTrack, [](auto& t) {
    t.field("property", &AnimationTrack::property);
    t.field("keys", &AnimationTrack::keys);
});

ENG_REGISTER_COMPONENT(Animator, [](auto& t) {
    t.field("loop", &Animator::loop);
    t.field("speed", &Animator::speed);
    t.field("tracks", &Animator::tracks);
});

// This is the latest key time, not the span between keys: a track keyed at 1 and 3 gives 3. With
// no tracks it is 0, which apply treats as nothing to wrap or clamp.
float Animator::duration() const {
    float d = 0.0f;
    for (const auto& tr : tracks) d = std::max(d, tr.keys.endTime());
    return d;
}

// Negative times become 0. Before creation only the time is stored, because applying would capture
// the base scale too early; the stored time is used once frames run.
void Animator::setTime(float t) {
    time_ = std::max(0.0f, t);
    if (created()) apply();
}

void Animator::onCreate() {
    captureBase();
}

void Animator::onEnable() {
    // Enabling again starts the animation over; the first enable comes with creation.
    if (everEnabled_) time_ = 0.0f;
    // The applied offset and rotation are not reset on a restart: the object still carries them,
    // and the next apply moves it on from there.
    everEnabled_ = true;
}

void Animator::captureBase() {
    // The capture happens once. Taking the scale again after apply had written it would compound:
    // base 2 with a track value of 1.5 gives 3, then 4.5.
    if (captured_) return;
    captured_ = true;
    baseScale_ = transform().localScale();
    target_ = nullptr;
    // The first Tintable in component order receives the colour; if there is none, colour tracks
    // have no effect.
    for (size_t i = 0; i < sceneObject().componentCount(); ++i) {
        if (auto* t = dynamic_cast<Tintable*>(sceneObject().component(i))) {
            target_ = t;
            break;
        }
    }
}

void Animator::onFrame() {
    time_ += world().time().delta * speed;
    apply();
}

void Animator::apply() {
    captureBase();
    const float length = duration();
    float t = time_;
    // With length 2 and time 5, a looping animation reads the tracks at 1 and a non-looping one
    // holds at 2. The length check also keeps fmod from dividing by zero.
    if (length > 0.0f) t = loop ? std::fmod(time_, length) : std::min(time_, length);
    bool tinted = false, scaled = false, moved = false, turned = false;
    // Starting from the current tint keeps the channels that have no track, so an alpha track
    // leaves the colour as other code set it.
    Color c = target_ ? target_->tint() : Color::white();
    Vec2 scale = baseScale_;
    Vec2 offset = appliedOffset_;
    float rotation = appliedRotation_;
    // Tracks run in list order and a later one wins on the same value: scale followed by scale.x
    // keeps the y of the first and replaces its x.
    for (const auto& tr : tracks) {
        const float v = tr.keys.evaluate(t);
        switch (tr.property) {
            case AnimProperty::Alpha: c.a = v; tinted = true; break;
            case AnimProperty::ColorR: c.r = v; tinted = true; break;
            case AnimProperty::ColorG: c.g = v; tinted = true; break;
            case AnimProperty::ColorB: c.b = v; tinted = true; break;
            case AnimProperty::Scale: scale = {baseScale_.x * v, baseScale_.y * v}; scaled = true; break;
            case AnimProperty::ScaleX: scale.x = baseScale_.x * v; scaled = true; break;
            case AnimProperty::ScaleY: scale.y = baseScale_.y * v; scaled = true; break;
            case AnimProperty::PositionX: offset.x = v; moved = true; break;
            case AnimProperty::PositionY: offset.y = v; moved = true; break;
            case AnimProperty::Rotation: rotation = v; turned = true; break;
        }
    }
    if (tinted && target_) target_->setTint(c);
    if (scaled) transform().setLocalScale(scale);
    if (moved) {
        // Offsets are applied as a change from the last applied offset, so whatever else moves
        // the object (physics, scripts) keeps working.
        const Vec2 d = offset - appliedOffset_;
        if (d.x != 0.0f || d.y != 0.0f) {
            const Vec3 p = transform().localPosition();
            transform().setLocalPosition({p.x + d.x, p.y + d.y, p.z});
        }
        appliedOffset_ = offset;
    }
    if (turned) {
        // With 10 degrees applied and a track value of 25, the object turns by 15 more, so
        // rotation from elsewhere is kept.
        const float d = rotation - appliedRotation_;
        if (d != 0.0f) transform().setLocalRotation(transform().localRotation() + d);
        appliedRotation_ = rotation;
    }
}

}  // namespace eng
