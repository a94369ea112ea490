#pragma once
// Leaves its scene for the first level at the first touch, at once (no loading screen, no fade).
// The menu scene does not carry one.
#include "engine/core.h"

class MainController : public eng::Component {
public:
    void onFrame() override;

private:
    bool leaving_ = false;  // one load per scene, even while the finger stays down
};
