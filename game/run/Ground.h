#pragma once
// The scoring trigger in a platform's gap: the ball dropping in scores, bursts the platform,
// starts the scroll, and removes this trigger's object so it scores once.
#include "engine/core.h"

class Ground : public eng::Component {
public:
    float score = 1.0f;

    void onTriggerEnter(eng::Collider& other) override;
};
