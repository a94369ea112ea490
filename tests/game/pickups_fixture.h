#pragma once
// A small level for the pickup, hazard and fader tests: the world with physics, preference
// store, recording audio and the local advert stand-in; a main camera; an audio manager that
// knows the game's sound names; the run controller; and the ball (a Player with a dynamic body
// that gravity leaves alone, so tests place it by hand). The effect templates are tiny objects
// named after their effect, so a test can see where a burst went.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/LocalAdService.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Template.h"
#include "engine/scene/TemplateRef.h"
#include "game/run/GameControl.h"
#include "game/run/Player.h"
#include "game/services/AudioManager.h"

namespace pickups_test {

inline eng::TemplateRef effectTemplate(const std::string& name) {
    auto t = std::make_shared<eng::Template>("memory:" + name, name, DS_ASSET_DIR,
                                             eng::Json{{"name", name}});
    return eng::TemplateRef(t);
}

// The game's three placements; ready half a second after the service starts.
inline eng::AdSettings gameAdSettings() {
    eng::AdSettings s;
    s.readyDelay = 0.5f;
    s.rewardedLength = 5.0f;
    s.interstitialLength = 5.0f;
    s.placements = {{"rewardedVideo", eng::PlacementKind::Rewarded},
                    {"gotonextlevel", eng::PlacementKind::Interstitial},
                    {"TryAgain", eng::PlacementKind::Interstitial}};
    return s;
}

class LevelFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = eng::Time::kFixedDelta;  // one physics step per frame

    LevelFixture() {
        eng::setLogToStderr(false);
        physics.install(world);
        world.addSystem(audio.get());
        world.setService<eng::AudioSystem>(audio.get());
        world.setService<eng::PrefStore>(&prefs);
        world.setService<eng::AdService>(&ads);
        world.setService<eng::Screen>(&screen);
    }
    ~LevelFixture() override { eng::setLogToStderr(true); }

    // Loads the level scene; extra(world) adds the objects under test before creation runs.
    void loadLevel(
        int index = 1, const std::function<void(eng::World&)>& extra = [](eng::World&) {}) {
        world.loadScene(index, "Level " + std::to_string(index), [&](eng::World& w) {
            auto& cam = w.createObject("Main Camera");
            cam.tag = "MainCamera";
            cam.transform().setPosition(eng::Vec3{0.0f, 0.0f, -10.0f});
            cam.addComponent<eng::Camera>();

            auto& am = w.createObject("Audio Manager");
            audioManager = &am.addComponent<AudioManager>();
            for (const char* name : {"Coin Collect", "Power Up Collect", "Ice Breaking",
                                     "Player Death", "Button Click", "Bounce", "Win Sound"}) {
                Sound s;
                s.name = name;
                s.clip =
                    std::make_shared<eng::AudioClip>(name, 1000, 1, std::vector<int16_t>(500, 100));
                audioManager->sounds.push_back(s);
            }

            auto& control = w.createObject("Game Control");
            gc = &control.addComponent<GameControl>();
            gc->coinParticle = effectTemplate("CoinBurst");
            gc->magnetParticle = effectTemplate("MagnetBurst");
            gc->lightningParticle = effectTemplate("LightningBurst");
            gc->shieldParticle = effectTemplate("ShieldBurst");
            gc->iceSpikeBreakingParticle = effectTemplate("IceBurst");
            gc->deadParticle = effectTemplate("DeadBurst");

            auto& b = w.createObject("Ball");
            b.transform().setPosition(eng::Vec2{0.0f, 20.0f});
            auto& body = b.addComponent<eng::Rigidbody>();
            body.gravityScale = 0.0f;
            b.addComponent<eng::CircleCollider>().radius = 0.25f;
            b.addComponent<Player>();
            ball = &b;
            gc->player = &body;

            extra(w);
        });
    }

    // A static trigger box carrying component T.
    template <class T>
    T& addTrigger(eng::World& w, const std::string& name, eng::Vec2 at,
                  eng::Vec2 size = {0.5f, 0.5f}) {
        auto& o = w.createObject(name);
        o.transform().setPosition(at);
        auto& box = o.addComponent<eng::BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return o.addComponent<T>();
    }

    // Another moving object that is not the ball (ice, a trap): a dynamic body, no Player.
    eng::SceneObject& addIntruder(eng::World& w, const std::string& name, eng::Vec2 at) {
        auto& o = w.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<eng::Rigidbody>().gravityScale = 0.0f;
        o.addComponent<eng::CircleCollider>().radius = 0.2f;
        return o;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }

    // Teleports an object into a trigger and runs the frame in which the contact begins.
    void moveInto(eng::SceneObject& mover, eng::Vec2 at) {
        mover.transform().setPosition(at);
        frames(2);
    }

    // How many times a named sound was started.
    int plays(const std::string& name) {
        Sound* s = audioManager->find(name);
        if (!s || !s->source || !s->source->voice()) return 0;
        return static_cast<int>(audio->recording()
                                    ->eventsOf(eng::AudioEventType::Play, s->source->voice()->id())
                                    .size());
    }

    // The live objects of that name (spawned effects are root objects).
    std::vector<eng::SceneObject*> objectsNamed(const std::string& name) {
        std::vector<eng::SceneObject*> out;
        world.forEachObject([&](eng::SceneObject& o) {
            if (o.name == name && !o.isDestroyed()) out.push_back(&o);
        });
        return out;
    }

    eng::MemoryPrefStore prefs;
    std::unique_ptr<eng::AudioSystem> audio = eng::AudioSystem::createRecording();
    eng::LocalAdService ads{gameAdSettings()};
    eng::PhysicsWorld physics;
    eng::Screen screen;
    eng::World world;  // last: goes first, while the services it uses still exist

    AudioManager* audioManager = nullptr;
    GameControl* gc = nullptr;
    eng::SceneObject* ball = nullptr;
};

}  // namespace pickups_test
