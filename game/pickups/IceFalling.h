#pragma once
// A falling ice spike (spawned by the run controller from its IceSpike template, falling under
// its own rigid body). It kills the ball on contact unless lightning runs, in which case it
// breaks; a shield or the revived period do not protect against it. It removes itself once it
// is more than 3 units below the bottom of the screen.
#include "engine/core.h"
#include "game/pickups/Hazard.h"

class IceFalling : public eng::Component, public Hazard {
public:
    HazardKind hazardKind() const override { return HazardKind::Falling; }
    eng::Vec2 playerPosition;  // where the ball was when the ice killed it
    eng::Vec2 bottomScreen;    // (0, world y of the screen's bottom edge), every physics step

    void onPhysicsStep() override;
    void onTriggerEnter(eng::Collider& other) override;

    static constexpr float kRemoveBelowScreen = 3.0f;
};
