#pragma once
// A hash of a world's state (every live object's name, active flag and pose) and of the saved
// progress, for determinism checks: the same input replayed must give the same hash.
#include <cstdint>

namespace eng {
class PrefStore;
class World;
}  // namespace eng

namespace app {
uint64_t stateHash(const eng::World& world, eng::PrefStore* prefs);
}
