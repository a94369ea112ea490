// The menu controller: playing the reached level through the loading screen, the workshop and
// level map buttons, the developer shortcut, the confirmed reset and the menu's music.
#include <gtest/gtest.h>

#include <regex>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frontend_fixture.h"
#include "game/frontend/MainScreenController.h"
#include "game/services/AudioManager.h"

using menutest::MenuFixture;

namespace {

// Cuts the path after its last slash, so "a/b/ball3.svg" gives "ball3.svg". A path without a slash
// comes back whole, because npos + 1 wraps to 0. An empty sprite gives an empty string.
std::string fileOf(const eng::SpriteRef& s) {
    return s.empty() ? "" : s.path.substr(s.path.rfind('/') + 1);
}

// Runs frames until the scene changes (at most limit); returns how many ran.
int runUntilSceneChange(MenuFixture& f, int limit = 400) {
    // The generation is compared, not the scene index, because loading the same scene again
    // changes the generation while the index stays.
    const uint64_t generation = f.world.sceneGeneration();
    for (int i = 1; i <= limit; ++i) {
        f.frames(1);
        if (f.world.sceneGeneration() != generation) return i;
    }
    // One more than the limit marks a time-out, so a caller's check for at most 400 fails on the
    // returned 401.
    return limit + 1;
}

}  // namespace

// One run of the play test: what is saved, how the game was started, what is pressed before Play,
// and the build index it must end in. That index is also the n in "Level n".
struct PlayCase {
    const char* label;
    std::map<std::string, int> saved;
    bool dev;
    const char* before;  // button pressed before play ("" for none)
    int expectedScene;
};

// Play goes to the saved ReachedLevel, or to level 1 when nothing is saved. The shortcut sets the
// level to 40 even from 44, and 46 is brought down to 45, the last index in the fixture's build
// list.
TEST(MainScreenPlay, LoadsTheReachedLevel) {
    const PlayCase cases[] = {
        {"nothing saved", {}, false, "", 1},
        {"level 12 reached", {{"ReachedLevel", 12}}, false, "", 12},
        {"after the shortcut", {}, true, "Canvas/MainMenu/CheatButton", 40},
        {"shortcut below a higher level", {{"ReachedLevel", 44}}, true,
         "Canvas/MainMenu/CheatButton", 40},
        {"shortcut without --dev", {{"ReachedLevel", 7}}, false, "cheat()", 7},
        {"past the last level in the build list", {{"ReachedLevel", 46}}, false, "", 45},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.label);
        MenuFixture f(c.saved);
        // Set before the menu loads, since the shortcut button is already shown or hidden when
        // loading returns.
        f.devFlags.dev = c.dev;
        f.loadMenu();
        // "cheat()" is a marker, not an object path. Without the developer flag the button is
        // hidden and click() would fail on it, so the method is called directly to show that it
        // does nothing.
        if (std::string(c.before) == "cheat()") {
            MainScreenController::instance->cheat();
        } else if (*c.before) {
            f.click(c.before);
        }
        f.click("Canvas/MainMenu/Play");
        EXPECT_LE(runUntilSceneChange(f), 400);
        EXPECT_EQ(f.world.sceneIndex(), c.expectedScene);
        EXPECT_EQ(f.world.sceneName(), "Level " + std::to_string(c.expectedScene));
    }
}

TEST(MainScreenPlay, TheLoadingScreenFillsThenFadesToBlackBeforeTheSwap) {
    MenuFixture f({{"ReachedLevel", 3}});
    f.loadMenu();
    // 70 frames are about 1.17 seconds. If the black image were still active from the opening
    // fade, the loop below would count it as a fade start, since wasCovering begins as false.
    f.frames(70);  // the fade from black is over
    eng::LogCapture log;
    f.click("Canvas/MainMenu/Play");
    EXPECT_TRUE(log.contains("Success", eng::LogLevel::Info));
    EXPECT_TRUE(f.shown("Canvas/Loading"));

    // The whole label has to match, so a text such as "Loading failed" stops the test here. The
    // group captures the digits for stoi.
    const std::regex pattern(R"(Loading \((\d+)%\))");
    auto* percent = f.get<eng::Text>("Canvas/Loading/Percent");
    auto* bar = f.get<eng::Slider>("Canvas/Loading/Bar");
    auto* black = f.get<eng::Image>("Canvas/Fader/Black");
    int lastPercent = -1;
    int framesAtFull = 0;
    int fadeStarts = 0;
    bool wasCovering = false;
    const uint64_t generation = f.world.sceneGeneration();
    int frame = 0;
    // Each pass reads the widgets first and runs a frame last. The generation is checked before
    // the next read, because the three pointers belong to the menu scene and must not be used once
    // it has been replaced.
    for (; frame < 300 && f.world.sceneGeneration() == generation; ++frame) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(percent->text, m, pattern)) << percent->text;
        const int p = std::stoi(m[1]);
        EXPECT_GE(p, lastPercent);
        // The bar runs from 0 to 1 and the label must be its rounded percentage. A bar at 0.376
        // has to read 38, as a label cut down to 37 would be 0.6 off.
        EXPECT_NEAR(bar->value * 100.0f, static_cast<float>(p), 0.5f);
        lastPercent = p;
        if (p == 100) ++framesAtFull;
        const bool covering = black->sceneObject().activeSelf();
        // Counts only the change from hidden to showing, so a fade that lasts many frames counts
        // once and a restarted one would count twice.
        if (covering && !wasCovering) ++fadeStarts;
        wasCovering = covering;
        f.frames(1);
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(fadeStarts, 1) << "the fade to black is asked for once";
    // The load waits for the one-second fade at 100 %.
    EXPECT_GE(framesAtFull, 60);
    // One second is 60 frames at the fixture's step. The four extra frames leave room for the
    // steps around the fade, but not for a second fade.
    EXPECT_LE(framesAtFull, 64);
    EXPECT_EQ(f.world.sceneIndex(), 3);
}

TEST(MainScreenPlay, ALevelOutsideTheBuildListKeepsTheMenu) {
    MenuFixture f;
    f.loadMenu();
    eng::LogCapture log;
    // The build list ends at index 45, so 99 can't be loaded.
    MainScreenController::instance->goToLevel(99);
    // The loading screen says the load failed for a moment, then the menu is back in use.
    f.frames(5);
    EXPECT_TRUE(f.shown("Canvas/Loading"));
    EXPECT_EQ(f.get<eng::Text>("Canvas/Loading/Percent")->text, "Loading failed");
    f.frames(150);
    EXPECT_EQ(f.world.sceneIndex(), 0);
    EXPECT_FALSE(f.shown("Canvas/Loading"));
    // Exactly one error: the failure is reported once and not again on each frame the message
    // stays up.
    EXPECT_EQ(log.count(eng::LogLevel::Error), 1);
    EXPECT_FALSE(MainScreenController::instance->loading());
}

TEST(MainScreenButtons, WorkshopShowsTheSelectedBallAndLevelMapOpens) {
    // -1 means that no ball is saved, and the workshop then has to fall back to ball 0.
    for (auto [selected, name, image] : {std::tuple{-1, "Normal Ball", "ball0.svg"},
                                         std::tuple{3, "Punk Ball", "ball3.svg"}}) {
        SCOPED_TRACE(name);
        std::map<std::string, int> saved;
        if (selected >= 0) saved["selectedBall"] = selected;
        MenuFixture f(saved);
        f.loadMenu();
        f.click("Canvas/MainMenu/WorkshopButton");
        EXPECT_TRUE(f.shown("Canvas/Workshop"));
        EXPECT_FALSE(f.shown("Canvas/MainMenu"));
        EXPECT_EQ(f.get<eng::Text>("Canvas/Workshop/BallName")->text, name);
        EXPECT_EQ(fileOf(f.get<eng::Image>("Canvas/Workshop/BallPicture")->sprite), image);
        EXPECT_EQ(fileOf(f.get<eng::SpriteRenderer>("Backdrop")->sprite), "bg_workshop.svg");
    }
    MenuFixture f;
    f.loadMenu();
    f.click("Canvas/MainMenu/LevelButton");
    EXPECT_FALSE(f.shown("Canvas/MainMenu"));
    EXPECT_TRUE(f.shown("Canvas/LevelMap"));
    EXPECT_EQ(fileOf(f.get<eng::SpriteRenderer>("Backdrop")->sprite), "bg_workshop.svg");
    // With nothing saved, level 1 counts as reached, so its button is the one that can be clicked.
    f.click("Canvas/LevelMap/L1/Button");
    EXPECT_LE(runUntilSceneChange(f), 400);
    EXPECT_EQ(f.world.sceneIndex(), 1);
}

TEST(MainScreenCheat, OnlyADeveloperRunShowsAndRunsTheShortcut) {
    {
        MenuFixture f({{"Coin", 5}});
        f.loadMenu();
        EXPECT_FALSE(f.shown("Canvas/MainMenu/CheatButton"));
        // The button is hidden here, so the method is called directly to check its own guard.
        MainScreenController::instance->cheat();
        EXPECT_EQ(f.saved("Coin"), 5);
        // -1 is the fallback of saved(), so this shows the key was never written.
        EXPECT_EQ(f.saved("ReachedLevel"), -1);
    }
    MenuFixture f({{"Coin", 5}});
    f.devFlags.dev = true;
    f.loadMenu();
    EXPECT_TRUE(f.shown("Canvas/MainMenu/CheatButton"));
    f.click("Canvas/MainMenu/CheatButton");
    // The coins are set, not added: 5 becomes 1000000 and not 1000005.
    EXPECT_EQ(f.saved("Coin"), 1000000);
    EXPECT_EQ(f.saved("ReachedLevel"), 40);
}

TEST(MainScreenReset, AsksFirstAndNoKeepsEverything) {
    MenuFixture f({{"Coin", 90}, {"ReachedLevel", 6}});
    f.loadMenu();
    // Copied after the load, because starting the menu can itself write keys, such as those of the
    // free skins.
    const auto before = f.prefs.all();
    f.click("Canvas/MainMenu/ResetButton");
    EXPECT_TRUE(f.shown("Canvas/ResetConfirm"));
    EXPECT_EQ(f.prefs.all(), before) << "the question alone deletes nothing";
    f.click("Canvas/ResetConfirm/No");
    EXPECT_FALSE(f.shown("Canvas/ResetConfirm"));
    EXPECT_EQ(f.prefs.all(), before);
}

TEST(MainScreenReset, YesDeletesTheProgressKeepsTheSettingsAndRedrawsTheMenu) {
    MenuFixture f({{"Coin", 900}, {"ReachedLevel", 6}, {"SpeedLevel", 4}, {"selectedBall", 2},
                   {"Nerd Ball", 1}});
    f.settingsPrefs.setInt("MusicOn", 0);
    f.loadMenu();
    f.click("Canvas/MainMenu/ResetButton");
    f.click("Canvas/ResetConfirm/Yes");
    // The keys are gone as soon as Yes is clicked, while the reload waits for the next frame. They
    // are checked before that frame, since the restarted menu writes to the store again.
    EXPECT_FALSE(f.prefs.hasKey("Coin"));
    EXPECT_FALSE(f.prefs.hasKey("Nerd Ball"));
    EXPECT_EQ(f.settingsPrefs.getInt("MusicOn", 1), 0);
    const uint64_t generation = f.world.sceneGeneration();
    f.frames(1);
    EXPECT_NE(f.world.sceneGeneration(), generation) << "the menu is loaded again";
    EXPECT_EQ(f.world.sceneIndex(), 0);
    EXPECT_EQ(f.get<eng::Text>("Canvas/Workshop/Coins")->text, "0");
    EXPECT_EQ(f.get<eng::Text>("Canvas/Workshop/SpeedPrice")->text, "100");
    // The fresh workshop start owns the five free skins again; the bought one is gone.
    EXPECT_EQ(f.saved("Normal Ball"), 1);
    EXPECT_EQ(f.saved("Nerd Ball"), -1);
    // ReachedLevel was deleted too, so Play leads to level 1 and not to the saved 6.
    f.click("Canvas/MainMenu/Play");
    runUntilSceneChange(f);
    EXPECT_EQ(f.world.sceneIndex(), 1);
}

TEST(MainScreenMusic, TheMenuStopsEverySoundAndPlaysItsTrack) {
    MenuFixture f;
    // 80000 silent samples at 8000 a second last ten seconds, and the sounds loop, so none of them
    // can end by itself during the test.
    auto clip = std::make_shared<eng::AudioClip>("tone", 8000, 1, std::vector<int16_t>(80000, 0));
    auto audioObject = std::make_unique<eng::SceneObject>("Audio");
    auto& manager = audioObject->addComponent<AudioManager>();
    for (const char* name : {"Main Menu", "Theme", "Coin Collect"}) {
        Sound s;
        s.name = name;
        s.clip = clip;
        s.loop = true;
        manager.sounds.push_back(s);
    }
    // The manager is used again after loadMenu(), so its object has to outlive the scene load.
    // Moving the pointer leaves the object where it is, which keeps the manager reference valid.
    f.world.adopt(std::move(audioObject), nullptr, true);
    ASSERT_EQ(AudioManager::instance.get(), &manager);
    // The menu track is stopped and two other sounds are started, so the checks at the end can
    // only pass if loading the menu reverses all three.
    manager.Stop("Main Menu");
    manager.Play("Theme");
    manager.Play("Coin Collect");
    f.loadMenu();
    EXPECT_TRUE(manager.find("Main Menu")->source->isPlaying());
    EXPECT_FALSE(manager.find("Theme")->source->isPlaying());
    EXPECT_FALSE(manager.find("Coin Collect")->source->isPlaying());
}
