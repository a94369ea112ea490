#pragma once
// The back key in a level scene (the phone's back key, Escape on a desktop): one screen back
// from a level is the menu, so the first press leaves through the run controller's way back to
// the menu (loading screen and fade). Later presses are ignored while that load runs.
#include "engine/core.h"

class LevelBackKey : public eng::Component {
public:
    void onFrame() override;

    bool leaving() const { return leaving_; }

private:
    bool leaving_ = false;
};
