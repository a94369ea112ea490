#pragma once
// Component types used only by the scene data tests (registered in scene_test_types.cpp).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/scene/Binding.h"
#include "engine/scene/TemplateRef.h"

namespace scenetest {

// What SceneLog components saw, as "<object>:<event>".
std::vector<std::string>& events();
// Frames counted by the routines of SceneTicker components.
int& tickerSteps();
// The C library's heap in use (mallinfo2) when the first SceneHeapMark was made since the
// last reset to 0; 0 where the library keeps no such count.
size_t& heapAtFirstMark();

enum class Mood { Calm, Happy, Angry };

struct ScenePrice {
    std::string item;
    int coins = 0;
    std::vector<int> steps;
};

class SceneTarget : public eng::Component {
public:
    int pings = 0;
    int lastArg = -1;
    void ping() { ++pings; }
    void pick(int n) { lastArg = n; }
};

class SceneProbe : public eng::Component {
public:
    int count = 0;
    float speed = 0.0f;
    double ratio = 0.0;
    bool flag = false;
    std::string label;
    eng::Vec2 offset;
    eng::Vec3 where;
    eng::Color tint;
    Mood mood = Mood::Calm;
    std::vector<float> values;
    std::vector<ScenePrice> prices;
    ScenePrice best;
    eng::ObjectHandle other;
    eng::Ref<SceneTarget> target;
    eng::TemplateRef spawn;
    std::vector<eng::Binding> onClick;
};

class SceneLog : public eng::Component {
public:
    void onCreate() override { events().push_back(sceneObject().name + ":create"); }
    void onSceneStart() override { events().push_back(sceneObject().name + ":start"); }
    void onFrame() override { events().push_back(sceneObject().name + ":frame"); }
    void onDestroy() override { events().push_back(sceneObject().name + ":destroy"); }
};

// Notes how much heap was in use as it was made (heapAtFirstMark), to see what a loader holds
// while it builds.
class SceneHeapMark : public eng::Component {
public:
    SceneHeapMark();
};

// Starts a routine that counts every frame until it is ended.
class SceneTicker : public eng::Component {
public:
    void onSceneStart() override;
};

}  // namespace scenetest
