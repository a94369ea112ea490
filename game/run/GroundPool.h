#pragma once
// A fixed set of platforms: the first one where the ball starts, the rest parked out of sight;
// from the first drop on, every `spawnRate` units of scroll the next one is moved to a random x
// at a fixed low height. Before the first drop nothing is recycled: one that falls due then
// waits for the drop.
#include <vector>

#include "engine/core.h"
#include "engine/scene.h"

class GroundPool : public eng::Component {
public:
    eng::TemplateRef groundPrefab;
    int groundPoolSize = 5;
    float spawnRate = 10.0f;
    float groundMin = -1.5f;
    float groundMax = 1.6f;

    void onSceneStart() override;
    void onFrame() override;

    // Read-only views for tools and tests.
    const std::vector<eng::ObjectHandle>& poolEntries() const { return grounds; }
    int nextIndex() const { return currentGround; }
    bool running() const { return running_; }

private:
    eng::SceneObject* spawnPlatform(eng::Vec2 position);

    std::vector<eng::ObjectHandle> grounds;
    int currentGround = 1;
    eng::Vec2 objectPoolPosition{-15.0f, -25.0f};
    eng::Vec2 objectPoolPosition1{};
    float spawnYPosition = -5.4f;
    float timeSinceLastSpawned = 0.0f;
    bool running_ = false;
};
