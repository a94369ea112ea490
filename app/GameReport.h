#pragma once
// The game's part of the --report JSON: the run's flags and counters when a level is running.
#include <nlohmann/json_fwd.hpp>

namespace eng {
class World;
}

namespace app {
void addGameReport(eng::World& world, nlohmann::json& report);
}
