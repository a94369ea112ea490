#pragma once
// The warning of a falling ice spike: while the spike is still above the view and about to
// come into it, a marker stands at the top edge of the view over the column it falls down,
// pulsing faster as it comes. Once the spike itself is in view the marker goes. The marker is
// a child object of the spike (drawn in the world, over the shaft).
#include <string>

#include "engine/core.h"

class IceWarning : public eng::Component {
public:
    eng::ObjectHandle marker;   // shown and moved by this; a child of the spike
    float showLead = 3.0f;      // shown once the spike's tip is this many seconds from the view
    float tipBelow = 0.55f;     // the spike's tip below its centre, world units
    float inset = 0.62f;        // the marker's centre below the view's top edge, world units
    float markerScale = 1.2f;   // the marker's size; it pulses about this
    // A screen rect the marker keeps below (the HUD's top strip, with the pause button in it),
    // so that no part of it, at its largest pulse, is under the HUD on any screen shape.
    std::string clearOf;
    float clearGap = 0.04f;     // world units left between that rect and the marker's top

    void onSceneStart() override;
    void onFrame() override;

    bool showing() const { return showing_; }
    // Seconds the marker has been up.
    float shownFor() const { return shownFor_; }

private:
    bool showing_ = false;
    bool passed_ = false;       // the spike has reached the view: no warning any more
    float shownFor_ = 0.0f;
    float lastCameraY_ = 0.0f;
    bool haveCamera_ = false;
};
