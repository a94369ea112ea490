#pragma once
// One object that builds a World with every engine service, on the real backends (window,
// OpenAL, SDL input, SQLite files) or the headless ones (offscreen or no rendering, recording
// audio, scripted input, in-memory stores). The program and the tests run the same code on it.
//
// Systems join the world in this order, which the frame order relies on: input, UI routing
// (reads the frame's pointer), physics, scenes (swaps at the end of the frame), audio.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace eng {

class AudioSystem;
class DebugDraw;
class Input;
class InputBackend;
class LocalAdService;
class AdOverlay;
class PhysicsWorld;
class PrefStore;
class RenderSystem;
class SceneManager;
class SceneObject;
class UiSystem;
class Window;
struct Screen;

struct EngineConfig {
    bool headless = true;         // recording audio, scripted input, in-memory stores unless paths
    bool render = false;          // headless: render offscreen anyway (screenshots, render tests)
    bool keepSoundLog = true;     // headless: the recording audio keeps a log of its calls (tests
                                  // read it; 4096 events, 230 kB, for a program that reads none)
    int screenWidth = 540;        // window logical size, or the offscreen / headless screen
    int screenHeight = 960;
    std::string assetRoot;        // empty: the built-in asset folder
    std::string windowIcon;       // asset-relative SVG shown as the window's icon; empty: none
    std::string prefsPath;        // SQLite file of the saved progress; empty: in memory
    std::map<std::string, int> prefsFreshValues;  // what a newly made progress file holds
    std::string settingsPath;     // SQLite file of the player's settings; empty: in memory
    std::string inputScript;      // input script (headless or in a window); empty: live or no input
    uint64_t seed = 1;
    std::string adsMode;          // see parseAdMode; empty: normal
};

class Engine {
public:
    // Null with a one-line reason if a required backend cannot start (no window, bad input
    // script, bad advert mode). A missing audio device is not an error: the game runs silent.
    // whileStarting, if given, is called once the window, the world and its systems exist and
    // before the renderer's warm-up and the sound and storage devices start: a program asks
    // there for its first scene's images (askForFirstImages), which are then made meanwhile.
    static std::unique_ptr<Engine> create(const EngineConfig& config, std::string& error,
                                          const std::function<void(Engine&)>& whileStarting = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return *world_; }
    SceneManager& scenes() { return *scenes_; }
    PhysicsWorld& physics() { return *physics_; }
    Input& input() { return *input_; }
    InputBackend& inputBackend() { return *inputBackend_; }
    UiSystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    PrefStore& prefs() { return *prefs_; }
    PrefStore& settings() { return *settings_; }
    LocalAdService& ads() { return *ads_; }
    DebugDraw& debugDraw() { return *debugDraw_; }
    Screen& screen();
    Window* window() { return window_.get(); }           // null when not rendering
    RenderSystem* renderSystem() { return renderSystem_.get(); }
    AdOverlay* adOverlay() { return adOverlay_.get(); }
    const EngineConfig& config() const { return config_; }

    // Asks for the images the first frame of a scene built but not swapped in will draw: its
    // shown world sprites through its main camera, and its shown panels' images (hidden ones
    // are not). Where images are made in the background (a window) only; nothing otherwise.
    // The roots are lent to the world for the while.
    void askForFirstImages(const std::vector<SceneObject*>& roots);

    // One frame of the world (the advert service's callbacks arrive first, on this thread).
    // While an advert shows, the world waits and the frame goes to the advert overlay.
    void frame(float delta);
    // Draws the frame and presents it; nothing when not rendering.
    void render();
    // Milliseconds of the last scene swapped in (the first scene too), up to the first frame of
    // it that render() presented: the scene manager's reading, building and swapping
    // (SceneManager::lastSwapMs) plus the rest of the swap's frame, its drawing and
    // presenting. 0 until a swapped scene has been presented.
    double lastSwitchMs() const { return lastSwitchMs_; }
    // The same up to now, for a caller that does not render.
    double switchMsUntilNow() const;
    bool saveScreenshot(const std::string& path, std::string& error);

private:
    Engine() = default;
    EngineConfig config_;
    std::unique_ptr<Screen> headlessScreen_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderSystem> renderSystem_;
    std::unique_ptr<DebugDraw> debugDraw_;
    std::unique_ptr<World> world_;
    std::unique_ptr<InputBackend> inputBackend_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<PrefStore> settings_;
    std::unique_ptr<LocalAdService> ads_;
    std::unique_ptr<AdOverlay> adOverlay_;
    uint64_t swapsPresented_ = 0;
    double lastSwitchMs_ = 0.0;
};

}  // namespace eng
