// Steady frames of the demo and of a level through the headless engine, with and without the
// offscreen render path: time per frame and global operator new calls per frame. Also the
// start of an engine with its first scene and frame, and a scene switch.
//
// DS_ALLOC_TRACE=1 turns on alloccount tracing during the counted frames, for a breakpoint on
// alloccount::traced in a debugger, and lists the steady frames that allocated;
// DS_ALLOC_TRACE_FRAME=n then traces only the n-th counted frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/AllocCounter.h"
#include "bench/BenchScenes.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr int kCountedFrames = 120;

// Frames before counting: the demo's balls settle on their platform; the level's ball has
// been steered down past the first platforms.
int warmupFrames(bench::SceneKind kind) { return kind == bench::SceneKind::Demo ? 360 : 600; }

// DS_ALLOC_TRACE_FRAME=n traces only the n-th counted frame.
int traceFrameWanted() {
    const char* v = std::getenv("DS_ALLOC_TRACE_FRAME");
    return v && *v ? std::atoi(v) : -1;
}

bool tracingWanted() {
    const char* v = std::getenv("DS_ALLOC_TRACE");
    return v && *v && *v != '0';
}

void steadyFrame(benchmark::State& state, bench::SceneKind kind, bool render, bool windowed = false) {
    eng::setLogToStderr(false);
    bench::SceneRun run;
    std::string error;
    if (windowed && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display to open a window on");
        return;
    }
    if (!bench::startScene(run, kind, render, error, windowed)) {
        state.SkipWithError(error.c_str());
        return;
    }
    run.finger.holding = kind == bench::SceneKind::Level;
    for (int i = 0; i < warmupFrames(kind); ++i) bench::frame(run, render);

    // Counted frames first, apart from the timing loop, so every repetition reports the same.
    // news_steady leaves out the frames in which something new appears, as the allocation
    // test does: an object built or removed (and the frame after, when it starts), a texture
    // made (a sprite's first rasterisation, a text line with no spare texture).
    eng::World& world = run.engine->world();
    const uint64_t generation = world.sceneGeneration();
    const int traceFrame = traceFrameWanted();
    alloccount::setTracing(tracingWanted() && traceFrame < 0);
    const uint64_t texturesBefore = bench::texturesMade(run);
    uint64_t counted = 0, steady = 0;
    int steadyFrames = 0;
    bool changed = false;
    for (int i = 0; i < kCountedFrames; ++i) {
        const std::vector<eng::ObjectHandle> objects = bench::objectsOf(world);
        const uint64_t textures = bench::texturesMade(run);
        const uint64_t before = alloccount::news();
        if (traceFrame >= 0) alloccount::setTracing(i == traceFrame);
        bench::frame(run, render);
        const uint64_t made = alloccount::news() - before;
        counted += made;
        const bool changedBefore = changed;
        changed = bench::objectsOf(world) != objects;
        if (changed || changedBefore || bench::texturesMade(run) != textures) continue;
        steady += made;
        ++steadyFrames;
        if (made > 0 && tracingWanted()) std::fprintf(stderr, "steady frame %d: %llu news\n", i, static_cast<unsigned long long>(made));
    }
    alloccount::setTracing(false);
    const bool sceneStayed = world.sceneGeneration() == generation;

    const uint64_t loopBefore = alloccount::news();
    for (auto _ : state) bench::frame(run, render);
    const uint64_t loopAllocs = alloccount::news() - loopBefore;

    state.counters["news_in_120"] = static_cast<double>(counted);
    state.counters["news_steady"] = static_cast<double>(steady);
    state.counters["textures_in_120"] = static_cast<double>(bench::texturesMade(run) - texturesBefore);
    state.counters["steady_frames"] = steadyFrames;
    state.counters["news_per_frame"] =
        benchmark::Counter(static_cast<double>(loopAllocs), benchmark::Counter::kAvgIterations);
    state.counters["scene_stayed"] = sceneStayed ? 1 : 0;
    state.SetLabel(run.what);
}

void BM_DemoFrame(benchmark::State& s) { steadyFrame(s, bench::SceneKind::Demo, false); }
void BM_DemoFrameRendered(benchmark::State& s) { steadyFrame(s, bench::SceneKind::Demo, true); }
void BM_LevelFrame(benchmark::State& s) { steadyFrame(s, bench::SceneKind::Level, false); }
void BM_LevelFrameRendered(benchmark::State& s) { steadyFrame(s, bench::SceneKind::Level, true); }
// In a window: events pumped, drawn with the window's renderer and presented, sound through the
// audio device. The graphics driver's own allocations are not operator new and not counted.
void BM_LevelFrameWindow(benchmark::State& s) { steadyFrame(s, bench::SceneKind::Level, true, true); }
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DemoFrameRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameWindow)->Unit(benchmark::kMicrosecond);

// An engine, its first scene and its first frame, in a process that has started engines
// before (the program's own cold start is in its report as startupMs).
void startToFirstFrame(benchmark::State& state, bench::SceneKind kind, bool render) {
    eng::setLogToStderr(false);
    for (auto _ : state) {
        bench::SceneRun run;
        std::string error;
        if (!bench::startScene(run, kind, render, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bench::frame(run, render);
        state.PauseTiming();
        run.engine.reset();
        state.ResumeTiming();
    }
}
void BM_StartDemo(benchmark::State& s) { startToFirstFrame(s, bench::SceneKind::Demo, false); }
void BM_StartLevelRendered(benchmark::State& s) { startToFirstFrame(s, bench::SceneKind::Level, true); }
BENCHMARK(BM_StartDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLevelRendered)->Unit(benchmark::kMillisecond);

// The level replaced by itself: parse, build, end the old scene, start the new one.
void BM_LevelSceneSwitch(benchmark::State& state) {
    eng::setLogToStderr(false);
    bench::SceneRun run;
    std::string error;
    if (!bench::startScene(run, bench::SceneKind::Level, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::frame(run, false);
    for (auto _ : state) {
        if (!run.engine->scenes().loadSceneNow(run.index)) {
            state.SkipWithError("the level did not load again");
            return;
        }
    }
    state.counters["lastSwapMs"] = run.engine->scenes().lastSwapMs();
    state.SetLabel(run.what);
}
BENCHMARK(BM_LevelSceneSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
