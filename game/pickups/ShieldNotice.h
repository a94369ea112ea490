#pragma once
// Tells the player what the shield does the first time it is taken in a level that holds this
// component (the level that introduces the shield): the notice shows while the first shield
// runs, for `seconds` at most, and says that ice still kills through it. It never pauses the
// run. Reads the run controller's shieldAbility.
#include "engine/core.h"

class ShieldNotice : public eng::Component {
public:
    eng::ObjectHandle notice;  // shown and hidden by this
    float seconds = 4.0f;

    void onSceneStart() override;
    void onFrame() override;

    bool shown() const { return shown_; }

private:
    bool shown_ = false;  // the notice has been put up (it shows once per level)
    float left_ = 0.0f;
};
