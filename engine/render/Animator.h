#pragma once
// Keyframed property tracks played over time on the animator's own object: alpha and colour of
// a Tintable component (sprite renderer, UI image, text label), uniform or per-axis scale
// (relative to the scale at the animator's start), position offset (added to the start local
// position) and rotation offset. Plays while enabled; disabling stops it where it is (the values
// stay), enabling it again restarts it from the beginning.
//
// Scene JSON: {"type": "Animator", "loop": true, "speed": 1,
//   "tracks": [{"property": "alpha", "keys": [[0, 1], [0.25, 0.2], [0.5, 1]]}]}
// Properties: "alpha", "color.r", "color.g", "color.b", "scale", "scale.x", "scale.y",
// "position.x", "position.y", "rotation". Keys are easing-curve keys ([t, v] or [t, v, in, out]).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/EasingCurve.h"

namespace eng {

class Tintable;

enum class AnimProperty { Alpha, ColorR, ColorG, ColorB, Scale, ScaleX, ScaleY, PositionX, PositionY, Rotation };

struct AnimationTrack {
    AnimProperty property = AnimProperty::Alpha;  // by name in scene files
    EasingCurve keys;
};

class Animator : public Component {
public:
    bool loop = true;
    float speed = 1.0f;
    std::vector<AnimationTrack> tracks;

    // Playback position in seconds (before looping).
    float time() const { return time_; }
    void setTime(float t);
    // Length of the longest track.
    float duration() const;
    bool finished() const { return !loop && time_ >= duration(); }

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;

private:
    void captureBase();
    void apply();
    float time_ = 0.0f;
    bool captured_ = false;
    bool everEnabled_ = false;
    Vec2 baseScale_{1, 1};
    Vec2 appliedOffset_;       // position offset currently added to the object
    float appliedRotation_ = 0.0f;
    Tintable* target_ = nullptr;
};

}  // namespace eng
