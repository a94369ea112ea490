/*
 * Folds a world and its saved values into one 64-bit number by passing them through a single
 * running Hasher. stateHash() feeds the scene, the clock and the objects first, then the level's
 * run, the next random draw and the stores. Each byte is mixed into the result of those before it,
 * so adding, dropping or reordering a call changes the hash, and two hashes compare only when both
 * came from the same sequence.
 */
#include "app/StateHash.h"

#include <cstring>
#include <string>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "game/frontend/SettingsStore.h"
#include "game/run/GameControl.h"

namespace app {
namespace {

// FNV-1a over bytes.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // The closing zero byte is hashed too, so "ab" then "c" differs from "a" then "bc".
    void str(const std::string& s) { bytes(s.data(), s.size() + 1); }
    void i64(int64_t v) { bytes(&v, sizeof v); }
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    void flag(bool b) { i64(b ? 1 : 0); }
    void f(float v) {
        if (v == 0.0f) v = 0.0f;  // -0 and +0 are the same state
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        i64(bits);
    }
    void tag(const char* t) { bytes(t, std::strlen(t) + 1); }
};

void hashRun(Hasher& hs, const GameControl& gc) {
    hs.tag("run");
    for (bool b : {gc.gameOver, gc.playerFall, gc.gamePause, gc.activateDistance, gc.gameWin,
                   gc.enterFinishCollider, gc.justRevived, gc.iceFalling, gc.magnetAbility,
                   gc.lightningAbility, gc.lightningAbilityBuffer, gc.shieldAbility, gc.finishFade,
                   gc.nextLevelLoadStarted()}) {
        hs.flag(b);
    }
    hs.i64(gc.currentScore());
    hs.i64(gc.currentDistance());
    hs.i64(gc.revivesSoFar());
    hs.f(gc.scrollSpeed);
    hs.f(gc.lightningSpeed);
    hs.f(gc.magnetRemaining());
    hs.f(gc.lightningRemaining());
    hs.f(gc.shieldRemaining());
    hs.f(gc.iceInterval());
}

void hashStore(Hasher& hs, const char* name, eng::PrefStore* store) {
    // A null store adds not even its name, so it hashes differently from an empty one.
    if (!store) return;
    hs.tag(name);
    for (const auto& [k, v] : store->all()) {
        hs.str(k);
        hs.i64(v);
    }
}

}  // namespace

uint64_t stateHash(eng::World& world, eng::PrefStore* progress) {
    Hasher hs;
    hs.i64(world.sceneIndex());
    hs.str(world.sceneName());
    // How the state was reached: scenes loaded so far, frames and game time.
    hs.u64(world.sceneGeneration());
    hs.u64(world.time().frameCount);
    // Hashed as a full double, since narrowing it to a float would hide small drifts in game time.
    hs.bytes(&world.time().time, sizeof(double));
    world.forEachObject([&](eng::SceneObject& o) {
        hs.str(o.name);
        hs.flag(o.activeSelf());
        const eng::Transform& t = o.transform();
        const eng::Vec3 p = t.position();
        hs.f(p.x);
        hs.f(p.y);
        hs.f(p.z);
        hs.f(t.rotation());
        hs.f(t.localScale().x);
        hs.f(t.localScale().y);
        for (size_t i = 0; i < o.componentCount(); ++i) hs.flag(o.component(i)->enabled());
        // A body that is not simulated adds nothing here, not zeros.
        if (auto* rb = o.getComponent<eng::Rigidbody>(); rb && rb->simulated()) {
            const eng::Vec2 v = rb->velocity();
            hs.f(v.x);
            hs.f(v.y);
            hs.f(rb->angularVelocity());
        }
    });
    GameControl* gc = GameControl::instance.get();
    // The instance is shared by the whole process, so a level belonging to another world must be
    // left out.
    if (gc && gc->sceneObject().world() == &world) hashRun(hs, *gc);
    // The generator's next draw stands for its state; a copy is drawn so the run is not touched.
    eng::Random next = world.gameplayRandom();
    hs.tag("random");
    hs.u64(next.nextU64());
    hashStore(hs, "progress", progress);
    if (auto* settings = world.service<SettingsStore>()) hashStore(hs, "settings", settings->store);
    return hs.h;
}

}  // namespace app
