#pragma once
// Sits on the main camera. After the first drop the camera descends until it is 4 units below
// the target, then keeps that distance until the finish trigger is entered.
#include "engine/core.h"

class CameraFollow : public eng::Component {
public:
    eng::ObjectHandle target;
    float smoothingCameraPositionSpeed = 0.0f;

    void onSceneStart() override;
    void onFrame() override;

    bool reachedTarget() const { return reachTargetCameraPosition; }

private:
    bool reachTargetCameraPosition = false;
};
