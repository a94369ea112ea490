#pragma once
// The trigger one screen above the finish platform: anything entering it stops the camera
// follow. Winning is the ball's landing on the platform, not this.
#include "engine/core.h"

class Finish : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
};
