/*
 * Registers the component, struct and enum types that scene files in the tests name, and holds the
 * counters those components write to. The components report through process-wide state reached by
 * reference, so a test must clear or zero it before it measures.
 */
#include "scene_test_types.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Routine.h"
#include "engine/scene/FieldCodec.h"

namespace scenetest {

std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

int& tickerSteps() {
    static int steps = 0;
    return steps;
}

namespace {
// Waits before it counts, so starting the routine adds nothing and each later resume adds one. The
// loop has no exit; two live tickers over 10 frames add 20.
eng::Routine tick() {
    for (;;) {
        co_await eng::nextFrame();
        ++tickerSteps();
    }
}
}  // namespace

void SceneTicker::onSceneStart() { startRoutine(tick()); }

size_t& heapAtFirstMark() {
    static size_t bytes = 0;
    return bytes;
}

SceneHeapMark::SceneHeapMark() {
#if defined(__GLIBC__)
    // Zero doubles as "not yet taken": later marks leave the first reading alone until a test
    // resets it.
    if (heapAtFirstMark() == 0) heapAtFirstMark() = mallinfo2().uordblks;
#endif
}

// These numbers must match the enumerator order of Mood.
ENG_REGISTER_ENUM(Mood, {{"Calm", 0}, {"Happy", 1}, {"Angry", 2}});

ENG_REGISTER_STRUCT(ScenePrice, [](auto& t) {
    t.field("item", &ScenePrice::item);
    t.field("coins", &ScenePrice::coins);
    t.field("steps", &ScenePrice::steps);
});

ENG_REGISTER_COMPONENT(SceneTarget, [](auto& t) {
    t.field("lastArg", &SceneTarget::lastArg);
    t.method("ping", &SceneTarget::ping);
    t.method("pick", &SceneTarget::pick);
});

ENG_REGISTER_COMPONENT(SceneProbe, [](auto& t) {
    t.field("count", &SceneProbe::count);
    t.field("speed", &SceneProbe::speed);
    t.field("ratio", &SceneProbe::ratio);
    t.field("flag", &SceneProbe::flag);
    t.field("label", &SceneProbe::label);
    t.field("offset", &SceneProbe::offset);
    t.field("where", &SceneProbe::where);
    t.field("tint", &SceneProbe::tint);
    t.field("mood", &SceneProbe::mood);
    t.field("values", &SceneProbe::values);
    t.field("prices", &SceneProbe::prices);
    t.field("best", &SceneProbe::best);
    t.field("other", &SceneProbe::other);
    t.field("target", &SceneProbe::target);
    t.field("spawn", &SceneProbe::spawn);
    t.field("onClick", &SceneProbe::onClick);
});

// No fields to read, but registration lets a scene name the type.
ENG_REGISTER_COMPONENT(SceneLog, [](auto&) {});
ENG_REGISTER_COMPONENT(SceneTicker, [](auto&) {});
ENG_REGISTER_COMPONENT(SceneHeapMark, [](auto&) {});

}  // namespace scenetest
