#pragma once
// A hazard that patrols horizontally between the play column's left and right edges (taken
// before its first frame through the main camera, and again when the window changes size). It only moves; it kills through a
// PlayerDamager on the same object.
#include "engine/core.h"

class MovingTrap : public eng::Component {
public:
    eng::ObjectHandle player;  // not read by the motion
    float speedX = 0.0f;
    bool movingTrap = true;
    bool movingRight = true;
    float leftScreenBoundary = 0.0f;
    float rightScreenBoundary = 0.0f;

    void onSceneStart() override;
    void onFrame() override;

private:
    void measureBoundaries();
    unsigned seenScreenChange_ = 0;
};
