#pragma once
// A shield power-up: when the ball enters its trigger the run controller bursts
// its effect here and switches the power-up on (again at full length if it is running), then the
// pickup removes its own object.
#include "engine/core.h"

class Shield : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
};
