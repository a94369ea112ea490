#pragma once
// The game's part of the --report JSON: the run's flags and counters when a level is running,
// and what RunWatch saw of the shaft frame by frame.
#include <array>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core.h"

class GameControl;

namespace eng {
class World;
}

namespace app {

// Looks at the level after every frame, as the player sees it: how many platforms are on the
// screen once the ball has dropped for the first time, and how many platforms the ball has
// dropped through. A platform breaks only when the ball enters its scoring trigger, so each
// platform that vanishes during the run is a drop. A new run controller (a retry, the next
// level) starts the count again.
class RunWatch {
public:
    void afterFrame(eng::World& world);

    // Frames after the first drop (ball alive, run not won) with 0, 1, 2, ... platforms in view;
    // the last bucket holds every count from kTop up.
    static constexpr int kTop = 12;
    const std::array<long, kTop + 1>& inView() const { return inView_; }
    int drops() const { return drops_; }
    // The median of the per-frame counts; -1 before the first drop.
    int medianInView() const;
    void report(nlohmann::json& out) const;

private:
    void reset(const GameControl* gc);

    const GameControl* control_ = nullptr;
    std::array<long, kTop + 1> inView_{};
    int drops_ = 0;
    std::vector<eng::ObjectHandle> platforms_;  // every platform seen alive in this run
    std::vector<eng::ObjectHandle> seenNow_;
};

void addGameReport(eng::World& world, nlohmann::json& report);
void addGameReport(eng::World& world, const RunWatch& watch, nlohmann::json& report);

}  // namespace app
