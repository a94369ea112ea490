// The menu's additions: the back key, the quit question, the settings switches kept apart from
// the progress, and the first-touch loader.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/frontend/AudioSettings.h"
#include "game/frontend/LevelBackKey.h"
#include "game/frontend/MainController.h"
#include "game/frontend/MainScreenController.h"
#include "game/run/GameControl.h"

using menutest::MenuFixture;

// One press of the back key: the buttons that lead to a screen, then the paths that must be active
// and inactive afterwards.
struct BackCase {
    const char* label;
    std::vector<const char*> open;  // buttons pressed first
    std::vector<const char*> shownAfter;
    std::vector<const char*> hiddenAfter;
};

TEST(MenuBackKey, GoesBackOneScreen) {
    // Most cases list the quit question as hidden: a press that closes a panel or leaves a screen
    // must not also reach the main menu and ask to quit. Only the first case, with nothing opened,
    // expects the question.
    const BackCase cases[] = {
        {"main menu asks to quit", {}, {"Canvas/QuitConfirm", "Canvas/MainMenu"}, {}},
        {"workshop to main menu",
         {"Canvas/MainMenu/WorkshopButton"},
         {"Canvas/MainMenu"},
         {"Canvas/Workshop", "Canvas/QuitConfirm"}},
        {"change ball to workshop",
         {"Canvas/MainMenu/WorkshopButton", "Canvas/Workshop/ChangeBallButton"},
         {"Canvas/Workshop"},
         {"Canvas/ChangeBall", "Canvas/MainMenu"}},
        {"level map to main menu",
         {"Canvas/MainMenu/LevelButton"},
         {"Canvas/MainMenu"},
         {"Canvas/LevelMap"}},
        {"settings closes first",
         {"Canvas/MainMenu/SettingsButton"},
         {"Canvas/MainMenu"},
         {"Canvas/Settings", "Canvas/QuitConfirm"}},
        {"reset question closes",
         {"Canvas/MainMenu/ResetButton"},
         {"Canvas/MainMenu"},
         {"Canvas/ResetConfirm", "Canvas/QuitConfirm"}},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The coins are there only to be compared after the press.
        MenuFixture f({{"Coin", 3}});
        f.loadMenu();
        for (const char* b : c.open) f.click(b);
        f.pressBack();
        for (const char* p : c.shownAfter) EXPECT_TRUE(f.shown(p)) << p;
        for (const char* p : c.hiddenAfter) EXPECT_FALSE(f.shown(p)) << p;
        EXPECT_EQ(f.saved("Coin"), 3) << "going back changes no progress";
    }
}

TEST(MenuBackKey, TheQuitQuestionAnswersYesAndNo) {
    MenuFixture f;
    f.loadMenu();
    f.pressBack();
    ASSERT_TRUE(f.shown("Canvas/QuitConfirm"));
    f.pressBack();  // back on the question is No
    EXPECT_FALSE(f.shown("Canvas/QuitConfirm"));
    EXPECT_FALSE(f.quit.requested);
    // The question has to open again after each No, whether that came from the back key or from
    // the button.
    f.pressBack();
    f.click("Canvas/QuitConfirm/No");
    EXPECT_FALSE(f.shown("Canvas/QuitConfirm"));
    EXPECT_FALSE(f.quit.requested);
    f.pressBack();
    f.click("Canvas/QuitConfirm/Yes");
    // Yes only raises a flag on the QuitRequest service, which is why the test can go on and read
    // it.
    EXPECT_TRUE(f.quit.requested);
}

TEST(MenuBackKey, IsIgnoredWhileALevelLoads) {
    MenuFixture f;
    f.loadMenu();
    f.click("Canvas/MainMenu/Play");
    // click() runs no frame, so the key arrives in the first frame after Play, while the load is
    // still under way.
    f.pressBack();
    EXPECT_FALSE(f.shown("Canvas/QuitConfirm"));
    EXPECT_TRUE(MainScreenController::instance->loading());
}

TEST(MenuSettings, SwitchesMuteTheirGroupAndAreRememberedApartFromProgress) {
    MenuFixture f;
    f.loadMenu();
    f.click("Canvas/MainMenu/SettingsButton");
    // Gives the panel that was just opened a frame before its labels are read.
    f.frames(1);
    EXPECT_EQ(f.get<eng::Text>("Canvas/Settings/Music/State")->text, "On");
    EXPECT_FALSE(f.shown("Canvas/Settings/Music/Off"));

    f.click("Canvas/Settings/Music");
    EXPECT_TRUE(f.audio->groupMuted(eng::AudioGroup::Music));
    // Each switch mutes its own group, so the effects stay audible until the Sound switch is
    // clicked.
    EXPECT_FALSE(f.audio->groupMuted(eng::AudioGroup::Effects));
    EXPECT_EQ(f.get<eng::Text>("Canvas/Settings/Music/State")->text, "Off");
    EXPECT_TRUE(f.shown("Canvas/Settings/Music/Off"));
    f.click("Canvas/Settings/Sound");
    EXPECT_TRUE(f.audio->groupMuted(eng::AudioGroup::Effects));
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(f.settingsPrefs.getInt("MusicOn", -1), 0);
    EXPECT_EQ(f.settingsPrefs.getInt("SoundOn", -1), 0);
    EXPECT_FALSE(f.prefs.hasKey("MusicOn")) << "settings stay out of the progress store";

    f.click("Canvas/Settings/Music");
    EXPECT_FALSE(f.audio->groupMuted(eng::AudioGroup::Music));
    // Switching back on stores a 1 and does not remove the key.
    EXPECT_EQ(f.settingsPrefs.getInt("MusicOn", -1), 1);
    f.click("Canvas/Settings/Close");
    EXPECT_FALSE(f.shown("Canvas/Settings"));
}

TEST(MenuSettings, StoredSwitchesApplyWhenTheMenuStarts) {
    MenuFixture f;
    // Written before the menu loads, so the mute can only come from the stored value. MusicOn is
    // left out, and a missing key counts as on.
    f.settingsPrefs.setInt("SoundOn", 0);
    f.loadMenu();
    EXPECT_FALSE(f.audio->groupMuted(eng::AudioGroup::Music));
    EXPECT_TRUE(f.audio->groupMuted(eng::AudioGroup::Effects));
}

TEST(MenuSettings, WithoutASettingsStoreTheSwitchesLastTheSession) {
    MenuFixture f;
    // Takes away the service that the fixture installed, leaving no place to store the switches.
    f.world.setService<SettingsStore>(nullptr);
    f.loadMenu();
    eng::LogCapture log;
    AudioSettings settings(f.world);
    EXPECT_TRUE(settings.musicOn());
    settings.setMusicOn(false);
    // A second AudioSettings on the same world reads the change, so the state must live outside
    // the object that set it.
    EXPECT_FALSE(AudioSettings(f.world).musicOn());
    EXPECT_TRUE(f.audio->groupMuted(eng::AudioGroup::Music));
    // The progress store must not serve as a substitute when there is no settings store.
    EXPECT_FALSE(f.prefs.hasKey("MusicOn"));
}

TEST(FirstTouchLoader, LoadsLevelOneAtTheFirstTouchOnly) {
    MenuFixture f;
    f.loadMenu();
    f.world.createObject("Starter").addComponent<MainController>();
    f.frames(10);
    EXPECT_EQ(f.world.sceneIndex(), 0) << "no touch, no load";
    // Touches go into held, because ScriptedInput::poll takes only the pressed keys from next and
    // a touch set there would be lost.
    f.script.held.touches = 1;
    f.frames(1);
    // A single frame is enough: this load goes straight to the level, without the menu's loading
    // screen and fade.
    EXPECT_EQ(f.world.sceneIndex(), 1);
    EXPECT_EQ(f.world.sceneName(), "Level 1");
}

TEST(LevelBackKeyTest, TheFirstPressHeadsForTheMenuOnce) {
    MenuFixture f;
    ASSERT_TRUE(f.scenes.loadSceneNow(5));
    f.world.createObject("Run").addComponent<GameControl>();
    auto& key = f.world.createObject("Back").addComponent<LevelBackKey>();
    f.frames(3);
    // Without a press nothing is queued, so the load counted below comes from the key.
    EXPECT_EQ(f.scenes.pendingLoads(), 0u);
    f.pressBack();
    EXPECT_TRUE(key.leaving());
    EXPECT_EQ(f.scenes.pendingLoads(), 1u);
    f.pressBack();
    f.frames(3);
    // The first load is still waiting after these frames, so a second one would raise the count to
    // 2.
    EXPECT_EQ(f.scenes.pendingLoads(), 1u) << "a second press starts no second load";
}
