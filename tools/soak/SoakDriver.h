#pragma once
// A long headless session of the real program for finding leaks and growth: the built-in bot
// plays level after level in one process and goes between the levels and the menu the way a
// player does, through the loading routine (Play or the level map in the menu, the win screen
// to the next level, Retry or Menu on the defeat screen). Some runs it loses on purpose by
// steering into the level's hazards, and on some of those deaths it takes the revive video.
//
// Every choice comes from a seeded generator, so a soak is the same session each time it runs
// with the same seed. Resident memory is read at every arrival in the menu and at the start of
// each level run; after the warm-up runs it must stay within a bound.
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/InputFrame.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace app {
class BotPilot;
}

namespace soak {

struct SoakOptions {
    long runs = 500;                 // level runs to play
    unsigned long long seed = 1;     // the game's seed and the soak's choices
    long warmupRuns = -1;            // runs before the memory baseline; -1: a tenth, at least 10
    long maxGrowthKb = 1024;         // allowed resident growth after the warm-up; < 0: no check
    long maxRunFrames = 60L * 300;   // a level run (or a menu visit) longer than this is stuck
    std::string dataDir;             // the progress and settings folder (a scratch one if empty)
    std::string recordFile;          // if set: the whole session as an input script
    bool verbose = false;            // one line per run
};

struct SoakResult {
    bool ok = false;
    std::string failure;             // why not, one line
    long runs = 0;                   // level runs that ended (by a win or by leaving the level)
    long wins = 0, deaths = 0, revives = 0;
    long deliberateDeaths = 0;       // deaths the soak steered into
    long menuVisits = 0;             // arrivals in the menu after the first
    long playStarts = 0, mapStarts = 0, retries = 0, nextLevels = 0, toMenu = 0;
    int highestLevel = 0;
    long frames = 0;
    double seconds = 0.0;
    uint64_t stateHash = 0;          // of the final state (a recording replays to the same)
    long rssStartKb = 0;             // after the first scene
    long rssWarmKb = 0;              // at the end of the warm-up
    long rssEndKb = 0;               // at the end
    long rssMaxKb = 0;               // highest sample after the warm-up
};

// Runs a soak session; result.ok when every run ended and memory stayed within the bound.
SoakResult runSoak(const SoakOptions& options);

// Resident memory of this process now, in kilobytes (from /proc/self/statm; 0 if unreadable).
long residentKb();

// Decides each frame's input for the session: a BotPilot plays the levels and taps Play; the
// driver adds the choices of the soak (lose on purpose, which route to take) on top.
class SoakDriver {
public:
    SoakDriver(eng::World& world, unsigned long long seed);
    ~SoakDriver();

    // The input for the next frame; call once per frame, before the frame runs.
    eng::InputFrame decide();

    // What happened so far (see SoakResult).
    const SoakResult& tally() const { return tally_; }
    // Frames spent in the current scene.
    long sceneFrames() const { return sceneFrames_; }
    // True in the frame a level run starts (a level scene has just come in).
    bool levelRunStarted() const { return runStarted_; }
    // True in the frame the menu has just come in.
    bool menuEntered() const { return menuEntered_; }
    bool inLevel() const { return inLevel_; }

private:
    enum class Route { Play, Map };
    struct RunPlan {
        bool loseFirst = false;        // steer into a hazard while alive
        bool takeVideo = false;        // revive through the rewarded video when offered
        bool loseAgain = false;        // after a revive, steer into the next hazard too
        bool menuAfterDefeat = false;  // Menu (else Retry) on the final defeat screen
    };

    void enterScene();
    RunPlan drawPlan();
    eng::InputFrame levelInput();
    eng::InputFrame menuInput();
    bool wantsToLose() const;
    bool tap(eng::SceneObject* button);
    eng::InputFrame tapping();
    eng::InputFrame released() const;
    bool chance(double p);

    eng::World& world_;
    std::mt19937_64 choices_;
    std::unique_ptr<app::BotPilot> pilot_;
    RunPlan plan_;
    Route route_ = Route::Play;
    SoakResult tally_;
    eng::InputFrame last_;
    uint64_t generation_ = 0;
    int sceneIndex_ = -1;
    bool inLevel_ = false;
    bool runStarted_ = false, menuEntered_ = false;
    bool firstScene_ = true;
    long sceneFrames_ = 0;
    long phaseFrames_ = 0;
    int menuStep_ = 0;             // map route: 0 open the map, 1 tap a level, 2 done
    int pilotDeaths_ = 0, pilotRevives_ = 0, pilotWins_ = 0;
    bool deliberate_ = false;      // the ball is being steered into a hazard
    bool menuTapped_ = false;
    eng::Vec2 tapAt_;
    long tapLeft_ = 0;
    int levelCount_ = 0;           // level scenes in the build list
};

}  // namespace soak
