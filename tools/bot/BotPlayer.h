#pragma once
// A bot that plays one level scene of the real game headless and looks for an input script
// that wins it.
//
// Each frame the game's own pilot (app/bot/BotPilot.h) reads the level from the world and
// chooses where to hold the pointer, the same policy that `dropshaft --bot` plays with. Unlike
// that one-pass player, this tool searches: when the ball dies
// it starts the level again from scratch, replays its own input up to a little before the
// death and plays on from there with other settings, rewinding further each time the same
// stretch fails. The run is deterministic (fixed frame delta, seeded random), so a replayed
// prefix reproduces the same world exactly.
//
// A found script is then replayed through the program's own --input path, on a fresh program,
// and only a win there counts.
//
// The die-once story (playDieOnceThenWin) plays the level the way the revive test needs it: it
// plays normally until the level's first hazard rises towards the ball, then steers into it,
// taps the defeat screen's revive-by-video button, waits out the rewarded video (headless runs
// close adverts by themselves at their end), plays on to the win and taps the win screen, then
// lets the next level load. Its replay check also asks that the coins banked at the death and
// at the win add up in the saved progress.
#include <cstdint>
#include <string>

#include "engine/input/InputScript.h"

namespace bot {

struct BotOptions {
    int scene = 1;
    int maxAttempts = 60;
    long maxFrames = 60 * 150;        // a level that is not won in this many frames fails
    std::string dataDir;              // scratch folder for the preference store
    std::string screenshotDir;        // if set: PNGs of the winning run every screenshotEvery frames
    long screenshotEvery = 0;
    bool verbose = false;
    long tailFrames = 60;             // die-once story: frames kept after the next level loaded
    // Die-once story variant: after the revived period, steer into the next hazard and end on
    // the second defeat screen (which no longer offers the video) instead of winning.
    bool dieTwice = false;
};

struct BotResult {
    bool won = false;
    bool verified = false;            // the script also won when replayed through --input
    int attempts = 0;
    long winFrame = -1;
    int score = 0;
    int deaths = 0;                   // deaths over all attempts (each one restarted the level)
    std::string failure;              // why no win was found
    eng::InputScript script;
    // Die-once story only (frames from 0; -1 when the story did not get there).
    long deathFrame = -1;             // first frame with the defeat screen up
    long reviveTapFrame = -1;         // first frame of the tap on the revive button
    long reviveFrame = -1;            // first frame alive again after the rewarded video
    long moveOnTapFrame = -1;         // first frame of the tap on the win screen
    long nextLevelFrame = -1;         // first frame in the next level's scene
    int scoreAtDeath = 0;
    long secondDeathFrame = -1;       // dieTwice only
    int scoreAtSecondDeath = 0;
};

BotResult playLevel(const BotOptions& options);

// One run of the game's own one-pass player, exactly as `dropshaft --headless --bot` plays it
// (no search, no rewind). With verbose, every death is described on stderr: the ball's last
// second (position, speed, where the finger was) and the hazards near it.
struct OnePassResult {
    bool won = false;
    int deaths = 0;
    long frames = 0;
    int score = 0;
    int coinsTaken = 0;
    std::string failure;  // set when the program did not start
};
OnePassResult playOnePass(int scene, unsigned long long seed, const std::string& dataDir, bool verbose);

// Replays a script through the program with --headless --scene --input; true if the report
// says the level was won.
bool replayWins(int scene, const eng::InputScript& script, const std::string& dataDir, std::string& error);

// Searches an input script for the die-once story (see above); result.won (the story was
// played to its end) and result.verified as for playLevel, with the story's frames and scores
// filled in.
BotResult playDieOnceThenWin(const BotOptions& options);

// Replays a die-once story script through --input on a fresh program and checks the story: one
// death, a revive, a win, the next level loaded, "Coin" equal to both banked scores and
// "ReachedLevel" one past the scene.
bool replayDiesOnceThenWins(int scene, const eng::InputScript& script, const std::string& dataDir,
                            int scoreAtDeath, int scoreAtWin, std::string& error);

// The dieTwice variant's replay check: two deaths, the revive button offered only at the first,
// one revive, no win, and "Coin" equal to the two banked scores.
bool replayDiesTwice(int scene, const eng::InputScript& script, const std::string& dataDir, int scoreAtDeath,
                     int scoreAtSecondDeath, std::string& error);

}  // namespace bot
