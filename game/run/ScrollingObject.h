#pragma once
// Moves its scene object upward at the run's scroll speed once the ball has dropped; holds it
// still before the first drop and while the ball is dead.
#include "engine/core.h"

namespace eng {
class Rigidbody;
}

class ScrollingObject : public eng::Component {
public:
    void onSceneStart() override;
    void onFrame() override;

private:
    eng::Ref<eng::Rigidbody> rb2d;
};
