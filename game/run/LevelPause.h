#pragma once
// The pause of a level: the HUD's pause button, the back key (through LevelBackKey) and the
// window losing the focus open the pause panel, which stops game time (the world, the power-up
// bars, the ice, the traps: World time scale 0) until the player presses Resume. A lost focus
// pauses too and stays paused when the focus comes back, so play never resumes by itself.
//
// The panel's buttons: Resume (resumeGame), Restart (restartLevel: the level again at once),
// Menu (backToMenu: through the loading routine, the world still stopped behind it), and the
// sound switches (a SettingsPanel on the panel). Only a run in play can pause: not on the
// defeat or win screen, nor once the scene is on its way out.
#include "engine/core.h"

class LevelPause : public eng::Component {
public:
    eng::ObjectHandle pausePanel;   // shown while paused
    eng::ObjectHandle pauseButton;  // the HUD's button; hidden while it cannot be used

    void onSceneStart() override;
    void onFrame() override;

    void pauseGame();
    void resumeGame();
    void restartLevel();
    void backToMenu();

    bool paused() const { return paused_; }
    // A run that is in play: not dead, not won, not leaving the scene.
    bool canPause() const;

private:
    void setTimeStopped(bool stopped);

    bool paused_ = false;
    bool leaving_ = false;
    unsigned seenFocusLosses_ = 0;
};
