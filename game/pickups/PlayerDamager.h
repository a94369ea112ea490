#pragma once
// Makes its object deadly to the ball. The ball is spared under a shield and during the revived
// period after a revive (it passes through), and under lightning it breaks the damager: the
// damager's object goes, with everything on it and under it.
#include "engine/core.h"
#include "game/pickups/Hazard.h"

class PlayerDamager : public eng::Component, public Hazard {
public:
    HazardKind hazardKind() const override { return HazardKind::Contact; }
    eng::Vec2 playerPosition;  // where the ball was when the damager killed it

    void onTriggerEnter(eng::Collider& other) override;
};
