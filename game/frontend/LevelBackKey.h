#pragma once
// The back key in a level scene (the phone's back key, Escape on a desktop). With a LevelPause
// in the scene, a run in play pauses and the pause panel's back is Resume; otherwise (the defeat
// or win screen, or a scene without a pause) one screen back from a level is the menu, so the
// press leaves through the run controller's way back to the menu (loading screen and fade).
// Later presses are ignored while that load runs.
#include "engine/core.h"

class LevelPause;

class LevelBackKey : public eng::Component {
public:
    eng::Ref<LevelPause> pause;  // optional

    void onFrame() override;

    bool leaving() const { return leaving_; }

private:
    bool leaving_ = false;
};
