// One frame of a scene with 200 bodies and 500 components, through the headless engine.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace {

class Spinner : public eng::Component {
public:
    // Grows by the frame's delta and is never wrapped, so onFrame costs one lookup and one
    // addition.
    float angle = 0.0f;
    void onFrame() override { angle += world().time().delta; }
};

void BM_FrameWith200Bodies(benchmark::State& state) {
    eng::setLogToStderr(false);
    std::string error;
    eng::EngineConfig config;
    auto engine = eng::Engine::create(config, error);
    if (!engine) {
        // Marks the benchmark as skipped with the reason, since without an engine there is nothing
        // to time.
        state.SkipWithError(error.c_str());
        return;
    }
    eng::World& w = engine->world();
    w.loadScene(1, "Bench", [](eng::World& world) {
        auto& floor = world.createObject("Floor");
        floor.transform().setLocalPosition({0, -5});
        floor.addComponent<eng::BoxCollider>().size = {40, 1};
        // Starts at 1 for the floor's collider. Each body adds two, giving 1 + 200 * 2 = 401, so
        // the loop below adds 99 spinners to reach 500.
        int components = 1;
        for (int i = 0; i < 200; ++i) {
            auto& o = world.createObject("Body");
            // Rows of 20, 0.6 apart: body 0 sits at (-6, 0) and body 199 at (5.4, 5.4). With a
            // radius of 0.25, neighbours start 0.1 apart, not touching.
            o.transform().setLocalPosition({static_cast<float>(i % 20) * 0.6f - 6.0f, static_cast<float>(i / 20) * 0.6f});
            o.addComponent<eng::Rigidbody>();
            o.addComponent<eng::CircleCollider>().radius = 0.25f;
            components += 2;
        }
        while (components < 500) {
            world.createObject("Spinner").addComponent<Spinner>();
            ++components;
        }
    });
    for (int i = 0; i < 120; ++i) engine->frame(1.0f / 60);  // let the pile settle
    for (auto _ : state) {
        engine->frame(1.0f / 60);
    }
}
BENCHMARK(BM_FrameWith200Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
