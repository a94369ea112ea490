#include "game/run/GroundPool.h"

#include <string>

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(GroundPool, [](auto& t) {
    t.field("groundPrefab", &GroundPool::groundPrefab);
    t.field("groundPoolSize", &GroundPool::groundPoolSize);
    t.field("spawnRate", &GroundPool::spawnRate);
    t.field("groundMin", &GroundPool::groundMin);
    t.field("groundMax", &GroundPool::groundMax);
});

eng::SceneObject* GroundPool::spawnPlatform(eng::Vec2 position) {
    return eng::instantiate(world(), groundPrefab, eng::Vec3{position.x, position.y, 0.0f});
}

void GroundPool::onSceneStart() {
    // The first recycle takes entry 1, so a pool needs at least two platforms.
    if (groundPoolSize < 2) {
        eng::logError("GroundPool on '" + sceneObject().path() + "': groundPoolSize is " +
                      std::to_string(groundPoolSize) +
                      ", it must be at least 2; the pool is not started");
        running_ = false;
        return;
    }
    timeSinceLastSpawned = 0.0f;
    grounds.assign(static_cast<size_t>(groundPoolSize), eng::ObjectHandle());
    objectPoolPosition1 = eng::Vec2{world().gameplayRandom().range(-0.5f, 0.4f), -3.6f};
    for (int i = 0; i < groundPoolSize; ++i) {
        eng::SceneObject* g = spawnPlatform(i == 0 ? objectPoolPosition1 : objectPoolPosition);
        if (g) grounds[static_cast<size_t>(i)] = g->handle();
    }
    running_ = true;
}

void GroundPool::onFrame() {
    if (!running_) return;
    GameControl* gc = GameControl::instance.get();
    if (!gc) return;
    // The counter runs in every frame, before the first drop and while the ball is dead too.
    timeSinceLastSpawned += world().time().delta * gc->scrollSpeed;
    // Nothing is recycled before the first drop: a player who waits at the start must find the
    // first platform still under the ball and the rest still parked, not the first one
    // recycled from under it and the others stacked at the recycling height. A recycle that
    // fell due during the wait happens at the first drop.
    if (!gc->playerFall) return;
    if (gc->gameOver) return;
    if (timeSinceLastSpawned < spawnRate) return;

    timeSinceLastSpawned = 0.0f;
    const float x = world().gameplayRandom().range(groundMin, groundMax);
    const eng::Vec2 target{x, spawnYPosition};
    eng::ObjectHandle& slot = grounds[static_cast<size_t>(currentGround)];
    if (eng::SceneObject* g = slot.get()) {
        g->transform().setPosition(eng::Vec3{target.x, target.y, 0.0f});
    } else {
        // The platform in this slot broke (its scoring trigger was its root): put a fresh one
        // there instead of moving an object that no longer exists.
        eng::SceneObject* fresh = spawnPlatform(target);
        slot = fresh ? fresh->handle() : eng::ObjectHandle();
    }
    ++currentGround;
    if (currentGround >= groundPoolSize) currentGround = 0;
}
