#pragma once
// A hash of a world's state and of what it has stored, for determinism checks: the same input
// replayed on any build (optimised or not, sanitized or not) must give the same hash.
//
// Covered: the scene (index and name), how many scenes were loaded, the frame count and game
// time; every live object, depth first, with its name, active flag, position, rotation, scale,
// the enabled flag of each component and a body's velocity; the level's run (every flag, score, distance, revives, power-up and ice timers) when a level
// is loaded; the next draw of the gameplay random generator; every key and value of the
// progress store and of the settings store. Floats are hashed by their exact bits (with -0
// folded into 0), so a build that rounds one operation differently shows up at once.
#include <cstdint>

namespace eng {
class PrefStore;
class World;
}  // namespace eng

namespace app {

// progress: the saved progress (null: left out). The settings store is the world's
// SettingsStore service, when it has one.
uint64_t stateHash(eng::World& world, eng::PrefStore* progress);

}  // namespace app
