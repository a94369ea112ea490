/*
 * Provides RunWorld, a hand-wired game world that tests drive frame by frame and inspect through
 * plain pointers. A test fills in LevelOptions and calls buildLevel, which loads a scene whose
 * objects are created in code, wires the controller to them, runs the test's tweak and lets the
 * creation callbacks start. The pointers in Level are then valid until the next scene load. Input,
 * adverts and audio are replaced by versions that are set by hand or merely record, and these,
 * like the saved progress, live in RunWorld and so carry over between levels.
 */
#pragma once
// A small level built in code for the run's tests: camera, ball, walls, finish, pool, labels,
// bars, screens, fader and the services (audio with recorded playback, saved progress in
// memory, a recording advert service, scenes from tests/data/game/run).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ads/AdService.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Template.h"
#include "engine/scene/TemplateRef.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/frontend/SceneFader.h"
#include "game/run/CameraFollow.h"
#include "game/run/GameControl.h"
#include "game/run/GroundPool.h"
#include "game/run/Player.h"
#include "game/services/AdsManager.h"
#include "game/services/AudioManager.h"
#include "game/services/ChosenBall.h"

namespace runtest {

// DS_TEST_DATA has to be defined by the build as a string holding the test data directory.
inline std::string dataDir() { return std::string(DS_TEST_DATA) + "/game/run"; }

// Input the test sets by hand: the state read at the start of every following frame.
class HandInput : public eng::InputBackend {
public:
    // Stays as it is between frames: a touch set once is held down until the test changes it,
    // since poll copies the same state again.
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

// Every sound name the run plays.
inline const std::vector<std::string>& soundNames() {
    // Built on the first call and kept, so the returned reference stays valid. The names must
    // match the ones the game asks for, letter for letter, as build makes one sound for each
    // entry.
    static const std::vector<std::string> names = {
        "Main Menu",         "Theme",        "Theme Music Garden",
        "Theme Music Night", "Coin Collect", "Power Up Collect",
        "Ice Breaking",      "Bounce",       "Player Death",
        "Win Sound",         "Button Click", "Drop Streak"};
    return names;
}

// An advert service that only remembers what it was asked to show.
class RecordingAds : public eng::AdService {
public:
    std::vector<std::string> shown;
    // Listeners are dropped, so code waiting to hear that an advert has closed gets no call from
    // this service. Tests that need an advert to finish use the real engine's advert mode instead.
    void addListener(eng::AdListener*) override {}
    void removeListener(eng::AdListener*) override {}
    void initialize(const std::string&, bool) override { initialized_ = true; }
    bool isInitialized() const override { return initialized_; }
    // Ready even before initialize, so whether an advert is requested depends on the game's own
    // choice and not on loading.
    bool isReady(const std::string&) const override { return true; }
    void show(const std::string& placementId) override { shown.push_back(placementId); }
    // Reports that nothing is on screen even right after show, so a requested advert does not hold
    // up the frames that follow.
    bool isShowing() const override { return false; }
    void update(float) override {}

private:
    bool initialized_ = false;
};

// A template made from JSON in code.
inline eng::TemplateRef makeTemplate(const std::string& label, const nlohmann::json& object) {
    // The reference shares ownership of a template that exists in memory, so no file is needed for
    // it. The data directory is passed along as the template's base directory.
    return eng::TemplateRef(
        std::make_shared<eng::Template>("mem:" + label, label, dataDir(), object));
}

// What the built level holds, for tests to poke at.
struct Level {
    // These pointers own nothing. They refer to objects of the scene built last and must not be
    // used after another load; build resets them to null before filling them in.
    GameControl* control = nullptr;
    Player* player = nullptr;
    eng::Rigidbody* ballBody = nullptr;
    eng::SceneObject* ball = nullptr;
    eng::SceneObject* playerParent = nullptr;
    eng::SceneObject* camera = nullptr;
    CameraFollow* follow = nullptr;
    // Null when the level is built with withPool off.
    GroundPool* pool = nullptr;
    eng::SceneObject* wallLeft = nullptr;
    eng::SceneObject* wallRight = nullptr;
    eng::SceneObject* finishGround = nullptr;
    eng::SceneObject* finishCollider = nullptr;
    eng::Text* scoreText = nullptr;
    eng::Text* distanceText = nullptr;
    eng::Text* levelText = nullptr;
    eng::Text* percentLoaded = nullptr;
    eng::Slider* magnetBar = nullptr;
    eng::Slider* lightningBar = nullptr;
    eng::Slider* shieldBar = nullptr;
    eng::Slider* progressBar = nullptr;
    eng::SceneObject* playerLight = nullptr;
    eng::SceneObject* magnetLight = nullptr;
    eng::SceneObject* lightningLight = nullptr;
    eng::SceneObject* shieldLight = nullptr;
    eng::SceneObject* defeatScreen = nullptr;
    eng::SceneObject* winScreen = nullptr;
    // A child of defeatScreen, so its activeSelf and activeInHierarchy can differ.
    eng::SceneObject* watchVideoButton = nullptr;
    eng::SceneObject* loadingScreen = nullptr;
    eng::Animator* revivedAnimator = nullptr;
    eng::SpriteRenderer* playerSprite = nullptr;
    // Null unless the level is built with withFader on.
    SceneFader* fader = nullptr;
};

// Knobs applied before the level's components are created.
struct LevelOptions {
    // The index decides which music plays at scene start. A retry loads the scene file that goes
    // with the name, so a test that retries needs a name the data directory has a scene for.
    int sceneIndex = 1;
    std::string sceneName = "Level 1";
    std::string ballName = "Normal Ball";
    // Has no effect when withPool is off.
    int groundPoolSize = 5;
    bool withPool = true;
    bool withFader = false;
    // Adds another controller wired to the same objects as the first, for the test of the single
    // instance.
    bool secondControl = false;
    std::function<void(Level&)> tweak;  // runs after building, before creation callbacks
};

// Owns the world and the services it uses. The order of the members matters: they are destroyed
// from last to first, so the scene manager and the world go before the services they point to.
class RunWorld {
public:
    // Declared before the world: bodies and voices must go before these do.
    eng::PhysicsWorld physics;
    std::unique_ptr<eng::AudioSystem> audio = eng::AudioSystem::createRecording();
    eng::MemoryPrefStore prefs;
    eng::Screen screen;
    RecordingAds ads;
    HandInput hand;
    // Keeps a pointer to hand, which is why hand is declared above it.
    eng::Input input{&hand};
    eng::World world;
    std::unique_ptr<eng::SceneManager> scenes;
    Level level;

    RunWorld() {
        // Portrait, 1080 / 1920 = 0.5625. The wall positions expected by the tests and the default
        // touch point both follow from this size.
        screen.setSize(1080, 1920);
        physics.install(world);
        // Audio is registered twice: as a system, so it takes part in the world's frames, and as a
        // service, so components can look it up.
        world.addSystem(audio.get());
        world.setService<eng::AudioSystem>(audio.get());
        // The interface is named as the template argument so that game code asking for a PrefStore
        // finds the in-memory one. The advert recorder is registered under its interface for the
        // same reason.
        world.setService<eng::PrefStore>(&prefs);
        world.setService<eng::Screen>(&screen);
        world.setService<eng::AdService>(&ads);
        input.install(world);
        scenes = std::make_unique<eng::SceneManager>(world, dataDir());
        scenes->loadBuildList("scenes/build_list.json");
    }
    // The scene manager works on world by reference, so it is let go first.
    ~RunWorld() { scenes.reset(); }

    void frame(float dt = 1.0f / 60.0f) { world.frame(dt); }
    // Steps are fixed and do not depend on the clock: at the default step, 60 frames are one
    // second of game time.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    // Frames until pred holds (true) or n frames have passed (false).
    bool frameUntil(const std::function<bool()>& pred, int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            // Tested before stepping, so a condition that already holds costs no frame.
            if (pred()) return true;
            world.frame(dt);
        }
        // Catches a condition that came true in the last frame allowed.
        return pred();
    }

    int countNamed(const std::string& name) const {
        int n = 0;
        world.forEachObject([&](eng::SceneObject& o) {
            // Objects marked as destroyed may still be listed by the world, so they are left out
            // here and in named.
            if (o.name == name && !o.isDestroyed()) ++n;
        });
        return n;
    }
    // Returned in the order the world walks its objects. The pointers last no longer than the
    // objects, so use them before the next scene load.
    std::vector<eng::SceneObject*> named(const std::string& name) const {
        std::vector<eng::SceneObject*> out;
        world.forEachObject([&](eng::SceneObject& o) {
            if (o.name == name && !o.isDestroyed()) out.push_back(&o);
        });
        return out;
    }

    // "Play:Name" / "Stop:Name" in the order the audio layer saw them, named by the sound
    // whose source owns the voice.
    std::vector<std::string> soundEvents() const {
        // Events carry a voice id but no name, so the names are worked out from the voices the
        // sounds hold at the moment of the call.
        std::map<eng::VoiceId, std::string> names;
        if (AudioManager::instance) {
            for (const Sound& s : AudioManager::instance->sounds) {
                // A sound may have no source yet, and a source may have no voice; both are
                // skipped.
                if (s.source && s.source->voice()) names[s.source->voice()->id()] = s.name;
            }
        }
        std::vector<std::string> out;
        for (const eng::AudioEvent& e : audio->recording()->events()) {
            // An id that belongs to no listed sound gets an empty name from the map and shows up
            // as "Play:". Event types other than play and stop are left out.
            if (e.type == eng::AudioEventType::Play) out.push_back("Play:" + names[e.voice]);
            if (e.type == eng::AudioEventType::Stop) out.push_back("Stop:" + names[e.voice]);
        }
        return out;
    }
    int played(const std::string& name) const {
        int n = 0;
        // The comparison counts as 1 or 0, so the sum is the number of matching plays since the
        // last clearSounds.
        for (const std::string& e : soundEvents()) n += (e == "Play:" + name);
        return n;
    }
    // Fingers on the screen from the next frame on; the primary pointer at screen (x, y).
    void touch(int touches, eng::Vec2 at = {540.0f, 960.0f}) {
        // Takes effect when the next frame polls the input, and stays until release. The default
        // point is the centre of the 1080 x 1920 screen.
        hand.next.touches = touches;
        hand.next.pointer = at;
    }
    // Lifts the fingers but leaves the pointer where it was.
    void release() { hand.next.touches = 0; }

    void clearSounds() { audio->recording()->clearEvents(); }

    void buildLevel(const LevelOptions& opt = {}) {
        // The objects are made inside the loader's callback, so they belong to the new scene and
        // are complete before its creation callbacks run.
        world.loadScene(opt.sceneIndex, opt.sceneName, [&](eng::World& w) { build(w, opt); });
        // Set after the load, so that it replaces whatever name the holder took during scene
        // start. Code that reads the name while the scene starts does not see this value.
        if (ChosenBall::instance) ChosenBall::instance->ballSkin.BallName = chosenBallName_;
    }

private:
    std::string chosenBallName_;

    // A template with a name and no components. What it spawns does nothing, but can be found and
    // counted by that name.
    static eng::TemplateRef marker(const std::string& name) {
        return makeTemplate(name, nlohmann::json{{"name", name}});
    }

    void build(eng::World& w, const LevelOptions& opt) {
        Level& L = level;
        // Clears the pointers of the level before, so a pool or fader this level lacks reads as
        // null instead of pointing into the old scene.
        L = Level{};

        // The audio manager and the selected-ball holder outlive scenes, as in the game: the
        // first level built makes them, later ones reuse them.
        if (!AudioManager::instance) {
            auto& am = w.createObject("Audio").addComponent<AudioManager>();
            for (const std::string& n : soundNames()) {
                Sound s;
                s.name = n;
                // The samples are zeros, so the clip is silent but can still be played and
                // recorded.
                s.clip =
                    std::make_shared<eng::AudioClip>(n, 8000, 1, std::vector<int16_t>(8000, 0));
                // Without variance, volume and pitch do not change at random from one play to the
                // next.
                s.volumeVariance = 0.0f;
                s.pitchVariance = 0.0f;
                am.sounds.push_back(std::move(s));
            }
        }
        if (!ChosenBall::instance) w.createObject("Chosen").addComponent<ChosenBall>();
        // Kept in a member because buildLevel applies it after the load has finished.
        chosenBallName_ = opt.ballName;
        // Unlike the audio manager and the ball holder, this one is made anew for each level.
        w.createObject("Ads").addComponent<AdsManager>();

        auto& cam = w.createObject("Main Camera");
        cam.tag = "MainCamera";
        // Set back along z from the plane at z = 0 where the level's objects lie.
        cam.transform().setPosition(eng::Vec3{0.0f, 0.0f, -10.0f});
        cam.addComponent<eng::Camera>();
        L.camera = &cam;
        L.follow = &cam.addComponent<CameraFollow>();
        L.follow->smoothingCameraPositionSpeed = 2.0f;

        L.playerParent = &w.createObject("PlayerParent");
        L.ball = &w.createObject("Ball", L.playerParent);
        L.ball->transform().setPosition(eng::Vec3{0.0f, -2.0f, 0.0f});
        L.ballBody = &L.ball->addComponent<eng::Rigidbody>();
        L.ballBody->fixedRotation = true;
        L.ball->addComponent<eng::CircleCollider>().radius = 0.25f;
        L.playerSprite = &L.ball->addComponent<eng::SpriteRenderer>();
        L.player = &L.ball->addComponent<Player>();
        L.player->playerSprite = L.playerSprite;
        L.revivedAnimator = &L.ball->addComponent<eng::Animator>();
        // Off from the start, so a test that finds it enabled knows the revive did it.
        L.revivedAnimator->setEnabled(false);
        L.follow->target = L.ball->handle();

        L.wallLeft = &w.createObject("WallLeft");
        // The walls start at -9 and 9, well away from the fitted 3.3125, so a layout that did not
        // run is plain to see. Their differing heights, 1 and 2, help tell whether a wall was
        // moved in y as well.
        L.wallLeft->transform().setPosition(eng::Vec3{-9.0f, 1.0f, 0.0f});
        L.wallLeft->addComponent<eng::BoxCollider>().size = {1.0f, 40.0f};
        L.wallRight = &w.createObject("WallRight");
        L.wallRight->transform().setPosition(eng::Vec3{9.0f, 2.0f, 0.0f});
        L.wallRight->addComponent<eng::BoxCollider>().size = {1.0f, 40.0f};
        L.finishGround = &w.createObject("FinishGround");
        L.finishGround->tag = "Finish_Ground";
        // Placed off centre at x = 0.7, so win bursts that used the platform's x would miss their
        // fixed positions. At y = -100 the falling ball does not reach it during short tests.
        L.finishGround->transform().setPosition(eng::Vec3{0.7f, -100.0f, 0.0f});
        L.finishGround->addComponent<eng::BoxCollider>().size = {6.0f, 0.5f};
        L.finishCollider = &w.createObject("FinishCollider");
        L.finishCollider->transform().setPosition(eng::Vec3{0.3f, -50.0f, 0.0f});
        L.finishCollider->addComponent<eng::BoxCollider>().isTrigger = true;

        if (opt.withPool) {
            auto& poolObject = w.createObject("GroundPool");
            L.pool = &poolObject.addComponent<GroundPool>();
            L.pool->groundPoolSize = opt.groundPoolSize;
            // The platform is described in JSON, as in a scene file, so the pool creates its
            // entries from a template without reading a prefab from disk.
            L.pool->groundPrefab = makeTemplate(
                "platform",
                nlohmann::json{{"name", "Platform"},
                               {"tag", "Ground"},
                               {"components", nlohmann::json::array({{{"type", "BoxCollider"},
                                                                      {"size", {2.0f, 0.3f}}}})}});
        }

        // Returns the component, not the object; tests reach the object through sceneObject(). The
        // active state is set before the text component is added.
        auto text = [&](const std::string& name, const std::string& value, bool active) {
            auto& o = w.createObject(name);
            o.setActive(active);
            auto& t = o.addComponent<eng::Text>();
            t.text = value;
            return &t;
        };
        // Bars start hidden, so a bar that shows up was switched on by the game.
        auto bar = [&](const std::string& name, float lo, float hi) {
            auto& o = w.createObject(name);
            o.setActive(false);
            auto& s = o.addComponent<eng::Slider>();
            s.minValue = lo;
            s.maxValue = hi;
            return &s;
        };
        auto object = [&](const std::string& name, bool active, eng::SceneObject* parent = nullptr) {
            auto& o = w.createObject(name, parent);
            o.setActive(active);
            return &o;
        };
        L.scoreText = text("ScoreText", "0", true);
        // Empty and hidden, so tests can tell whether the controller ever showed or wrote it.
        L.distanceText = text("DistanceText", "", false);
        L.levelText = text("LevelText", "Level 1", false);
        L.percentLoaded = text("PercentLoaded", "", true);
        L.magnetBar = bar("MagnetBar", 0.0f, 100.0f);
        L.lightningBar = bar("LightningBar", 0.0f, 100.0f);
        L.shieldBar = bar("ShieldBar", 0.0f, 100.0f);
        L.progressBar = bar("ProgressBar", 0.0f, 1.0f);
        // Undoes the hiding done by bar: this one starts active. Its range is 0 to 1, so a
        // finished load reads 1.0, not 100.
        L.progressBar->sceneObject().setActive(true);
        L.playerLight = object("PlayerLight", true);
        L.magnetLight = object("MagnetLight", false);
        L.lightningLight = object("LightningLight", false);
        L.shieldLight = object("ShieldLight", false);
        L.defeatScreen = object("DefeatScreen", false);
        // Active in itself but hidden by its parent, so showing the defeat screen reveals it
        // unless the controller has switched it off.
        L.watchVideoButton = object("WatchVideo", true, L.defeatScreen);
        L.winScreen = object("WinScreen", false);
        L.loadingScreen = object("LoadingScreen", false);

        auto& gcObject = w.createObject("GameControl");
        // Created after the objects above, because wire copies their pointers and handles out of
        // L.
        GameControl& gc = gcObject.addComponent<GameControl>();
        L.control = &gc;
        wire(gc, L);
        if (opt.secondControl) {
            // Comes after the first controller, which is the one expected to remain as the
            // instance.
            GameControl& second = w.createObject("SecondControl").addComponent<GameControl>();
            wire(second, L);
        }

        if (opt.withFader) {
            auto& faderImage = w.createObject("FaderImage");
            auto& img = faderImage.addComponent<eng::Image>();
            auto& faderObject = w.createObject("Fader");
            L.fader = &faderObject.addComponent<SceneFader>();
            L.fader->img = &img;
            // Rises in a straight line from 0 to 1 over one second, so half a second in it reads
            // 0.5.
            L.fader->curve = eng::EasingCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
            // The fader and the controller refer to each other, so both links are set before the
            // creation callbacks run.
            L.fader->gameControl = &gc;
            gc.sceneFader = L.fader;
        }
        // Comes last, so a test can override what was wired above, for example giving the second
        // controller walls of its own.
        if (opt.tweak) opt.tweak(L);
    }

    // Fills in the references a scene file would normally supply. Nothing is created here except
    // the marker templates, so it can be called for several controllers that share one level.
    static void wire(GameControl& gc, Level& L) {
        gc.scoreText = L.scoreText;
        gc.distanceText = L.distanceText;
        gc.lightningSpeed = 5.0f;
        // Fixed limits for the random spawn delay, with the minimum below the maximum.
        gc.minSpawnTime = 1.0f;
        gc.maxSpawnTime = 2.0f;
        gc.player = L.ballBody;
        gc.playerParent = L.playerParent->handle();
        gc.playerSprite = L.playerSprite;
        gc.RevivedAnimator = L.revivedAnimator;
        // Each effect gets a marker with a name of its own, so a test can tell which one was
        // spawned and where without any particles being drawn.
        gc.groundParticle = marker("GroundBurst");
        gc.coinParticle = marker("CoinBurst");
        gc.magnetParticle = marker("MagnetBurst");
        gc.lightningParticle = marker("LightningBurst");
        gc.shieldParticle = marker("ShieldBurst");
        gc.iceSpikeBreakingParticle = marker("IceBurst");
        gc.deadParticle = marker("DeadBurst");
        gc.playerLight = L.playerLight->handle();
        gc.magnetLight = L.magnetLight->handle();
        gc.lightningLight = L.lightningLight->handle();
        gc.shieldLight = L.shieldLight->handle();
        gc.magnetDurationSlider = L.magnetBar;
        gc.lightningDurationSlider = L.lightningBar;
        gc.shieldDurationSlider = L.shieldBar;
        gc.wallLeft = L.wallLeft->handle();
        gc.wallRight = L.wallRight->handle();
        gc.finishCollider = L.finishCollider->handle();
        gc.finishGround = L.finishGround->handle();
        gc.IceSpike = marker("Ice");
        gc.defeatScreen = L.defeatScreen->handle();
        gc.winScreen = L.winScreen->handle();
        gc.watchVideoButton = L.watchVideoButton->handle();
        gc.loadingScreen = L.loadingScreen->handle();
        gc.progressBar = L.progressBar;
        gc.percentLoaded = L.percentLoaded;
        gc.levelText = L.levelText;
        gc.curve = eng::EasingCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    }
};

}  // namespace runtest
