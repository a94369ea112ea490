#pragma once
// The menu scene's controller: picks the music when the scene starts, opens the workshop and
// the level map from the main menu, starts a level through the loading screen, and offers the
// progress reset (behind a confirmation) and the developer shortcut (only with --dev).
//
// It also runs the menu's back key (the phone's back key, Escape on a desktop): it closes the
// topmost panel or screen, and on the main menu asks whether to quit.
#include "engine/core.h"
#include "engine/render.h"

namespace eng {
class Image;
class Slider;
class SpriteRenderer;
class Text;
}  // namespace eng
class SceneFader;

class MainScreenController : public eng::Component {
public:
    static eng::Instance<MainScreenController> instance;

    eng::ObjectHandle mainMenu;
    eng::ObjectHandle workshop;
    eng::ObjectHandle level;
    eng::Ref<eng::SpriteRenderer> background;
    eng::SpriteRef workshopBackground;
    eng::ObjectHandle loadingScreen;
    eng::Ref<eng::Slider> progressBar;
    eng::Ref<eng::Text> percentLoaded;
    eng::Ref<eng::Text> playerBallName;
    eng::Ref<eng::Image> player;
    eng::Ref<SceneFader> sceneFader;
    // Set by the fader when the fade to black has ended.
    bool finishFade = false;

    // Panels of the menu's own: reset and quit confirmations, settings; the shortcut's button.
    eng::ObjectHandle resetConfirmPanel;
    eng::ObjectHandle quitConfirmPanel;
    eng::ObjectHandle settingsPanel;
    eng::ObjectHandle cheatButton;

    void onCreate() override;
    void onSceneStart() override;
    void onFrame() override;

    // Button handlers.
    void play_btn_click();
    void goToLevel(int scene_index);
    void workshop_btn_click();
    void level_btn_click();
    void resetDatabase();
    void cheat();

    // The reset button: asks first. Yes deletes the progress and reloads the menu so every
    // label shows the fresh state; No closes the question.
    void reset_btn_click();
    void resetConfirmYes();
    void resetConfirmNo();
    // The settings panel.
    void settings_btn_click();
    void closeSettings();
    // The quit question (from the back key on the main menu).
    void quitConfirmYes();
    void quitConfirmNo();
    // One screen back; also bindable to an on-screen back button.
    void goBack();

    bool devMode() const;
    bool loading() const { return loading_; }

private:
    eng::Routine LoadAsynchronously(int scene_index);

    bool fadeOutInProgress = false;
    bool loading_ = false;
    bool loadFailed_ = false;  // set by the loading routine
};
