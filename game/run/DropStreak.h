#pragma once
// The feel of a drop: platforms the ball drops through one after another without landing on
// anything make a streak. Each drop of a streak plays "Drop Streak" a little higher than the
// one before; from the second drop on a label beside the ball counts the streak ("x2",
// "x3", ...) and grows with it, and from the third on each drop bursts. Landing on anything
// (a platform, the net, the finish) or dying ends the streak. It scores nothing: the points
// stay the platforms' own.
//
// Sits on the ball, next to Player: the platform's scoring trigger tells it of each drop, and
// it hears the ball's collisions.
#include <string>

#include "engine/core.h"
#include "engine/scene.h"
#include "shared/Facts.h"

namespace eng {
class Text;
struct Collision;
}  // namespace eng

class DropStreak : public eng::Component {
public:
    eng::Ref<eng::Text> label;     // the streak label on the canvas; shown and hidden by this
    eng::TemplateRef burst;        // spawned at the ball for each drop from `burstFrom` on
    std::string sound = facts::sound::kDropStreak;
    int showFrom = 2;              // the label shows from this many drops in a row
    int burstFrom = 3;
    float pitchStep = 0.07f;       // pitch added per drop of the streak ...
    float maxPitch = 1.8f;         // ... up to this
    float labelSeconds = 1.1f;     // the label stays this long after the streak's last drop
    float labelOffsetX = 0.9f;     // where the label sits from the ball, world units
    float labelOffsetY = -0.5f;

    void onSceneStart() override;
    void onFrame() override;
    void onDisable() override;
    void onCollisionStart(const eng::Collision& collision) override;

    // The ball dropped into a platform's scoring trigger (called by the platform, which breaks).
    void dropped();

    int streak() const { return streak_; }
    int longest() const { return longest_; }
    // The pitch the streak's n-th drop plays at.
    float pitchFor(int n) const;

private:
    void placeLabel();

    int streak_ = 0;
    int longest_ = 0;
    float labelLeft_ = 0.0f;  // seconds the label still shows
    int labelFontSize_ = 0;   // the label's size in the scene; the streak grows it
};
