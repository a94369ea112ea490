#pragma once
// A headless menu scene for the front-end and workshop tests: the fixture menu under
// tests/data/game/frontend (every screen, the workshop with four upgrades and eight skins, a
// level map of ten levels), in-memory progress and settings stores, a recording audio system,
// a 1080 x 1920 screen, the UI system and a build list of 46 scenes (0 the menu, n "Level n").
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/render/Screen.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/frontend/DevFlags.h"
#include "game/frontend/QuitRequest.h"
#include "game/frontend/SettingsStore.h"

namespace menutest {

inline const std::string kRoot = std::string(DS_TEST_DATA) + "/game/frontend";
constexpr float kDt = 1.0f / 60.0f;

inline eng::BuildList buildList() {
    std::vector<eng::BuildListEntry> entries;
    entries.push_back({0, "Menu", "scenes/menu.json"});
    for (int n = 1; n <= 45; ++n) {
        entries.push_back({n, "Level " + std::to_string(n), "scenes/level_stub.json"});
    }
    return eng::BuildList(std::move(entries));
}

// Input for the next frames: set `next` before a frame; it is cleared after each poll.
struct ScriptedInput : eng::InputBackend {
    eng::InputFrame next;
    eng::InputFrame held;  // stays from frame to frame (fingers on the screen)
    void poll(eng::InputFrame& out) override {
        out = held;
        out.keysPressed |= next.keysPressed;
        next = {};
    }
};

struct MenuFixture {
    // Services first: the world (declared after them) goes first on destruction.
    eng::MemoryPrefStore prefs;
    eng::MemoryPrefStore settingsPrefs;
    SettingsStore settings{&settingsPrefs};
    eng::Screen screen;
    std::unique_ptr<eng::AudioSystem> audio = eng::AudioSystem::createRecording();
    DevFlags devFlags;
    QuitRequest quit;
    ScriptedInput script;
    eng::Input input{&script};
    eng::World world;
    eng::SceneManager scenes{world, kRoot};
    eng::UiSystem ui{world};
    eng::UiPointer pointer;

    explicit MenuFixture(std::map<std::string, int> saved = {}, int width = 1080, int height = 1920)
        : prefs(std::move(saved)) {
        eng::setLogToStderr(false);
        screen.setSize(width, height);
        world.setService<eng::PrefStore>(&prefs);
        world.setService<SettingsStore>(&settings);
        world.setService<eng::Screen>(&screen);
        world.setService<eng::AudioSystem>(audio.get());
        world.addSystem(audio.get());
        world.setService<DevFlags>(&devFlags);
        world.setService<QuitRequest>(&quit);
        input.install(world);
        ui.setPointerSource([this] { return pointer; });
        scenes.setBuildList(buildList());
    }
    ~MenuFixture() {
        world.removeSystem(audio.get());
        world.removeSystem(&input);
    }
    // The back key (Escape) pressed during the next frame, which then runs.
    void pressBack() {
        script.next.pressKey(eng::Key::Escape);
        frames(1);
    }
    MenuFixture(const MenuFixture&) = delete;
    MenuFixture& operator=(const MenuFixture&) = delete;

    // Loads the menu scene now; fails the test if it does not load.
    void loadMenu() { ASSERT_TRUE(scenes.loadSceneNow(0)) << "the fixture menu did not load"; }

    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }

    eng::SceneObject* find(const std::string& path) const {
        eng::SceneObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o;
    }
    template <class T>
    T* get(const std::string& path) const {
        eng::SceneObject* o = find(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    bool shown(const std::string& path) const {
        eng::SceneObject* o = find(path);
        return o && o->activeSelf();
    }
    // Clicks the scene button at path, as the pointer would.
    void click(const std::string& path) {
        auto* button = get<eng::Button>(path);
        ASSERT_NE(button, nullptr) << "no button at " << path;
        ASSERT_TRUE(button->sceneObject().activeInHierarchy()) << path << " is not on screen";
        button->click();
    }
    int saved(const std::string& key, int fallback = -1) { return prefs.getInt(key, fallback); }

    // Opens the change-ball screen from the main menu and lets a frame pass, so the swiper
    // (on a screen hidden at scene start) has started.
    void openChangeBall() {
        click("Canvas/MainMenu/WorkshopButton");
        click("Canvas/Workshop/ChangeBallButton");
        frames(1);
    }
    // A drag on the page holder from (500, 800) by dx pixels, released, then the glide's time.
    void swipe(float dx, int settleFrames = 40) {
        auto* swiper = world.find("Canvas/ChangeBall/Pages");
        ASSERT_NE(swiper, nullptr);
        eng::PointerEvent e;
        e.pressPosition = {500.0f, 800.0f};
        e.position = {500.0f + dx, 800.0f};
        for (size_t i = 0; i < swiper->componentCount(); ++i) {
            swiper->component(i)->onDrag(e);
            swiper->component(i)->onDragEnd(e);
        }
        frames(settleFrames);
    }
};

}  // namespace menutest
