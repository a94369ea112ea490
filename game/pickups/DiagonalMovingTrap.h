#pragma once
// A hazard that patrols along a diagonal between x = -3 and x = 3: the rising diagonal
// (up-right, down-left) and/or the falling one (down-right, up-left). Each axis moves speedXY
// per second. It only moves; it kills through a PlayerDamager on the same object.
#include "engine/core.h"

class DiagonalMovingTrap : public eng::Component {
public:
    float speedXY = 0.0f;
    bool diagonalMovingTrapRightTop = true;
    bool diagonalMovingTrapRightBottom = false;
    bool movingRight = true;
    float leftScreenBoundary = -3.0f;
    float rightScreenBoundary = 3.0f;

    void onSceneStart() override;
    void onFrame() override;

private:
    // One patrol step along a diagonal whose y follows x with the given sign.
    void step(float ySign);
};
