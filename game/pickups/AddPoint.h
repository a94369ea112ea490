#pragma once
// A coin: when the ball enters its trigger it scores Score points, bursts and sounds through the
// run controller, then removes its own object. A coin the magnet pulls also carries a rigid
// body on the magnet's layer; the pull is the ball's work.
#include "engine/core.h"
#include "engine/scene.h"

class AddPoint : public eng::Component {
public:
    float Score = 0.0f;
    // A per-coin effect slot; the burst comes from the run controller's own effect.
    eng::TemplateRef coinParticle;
    // Where the coin was when it was collected.
    eng::Vec2 coinPosition;

    void onTriggerEnter(eng::Collider& other) override;
};
