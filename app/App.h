#pragma once
// The program: builds the engine for the command line, loads the first scene, runs the main
// loop and writes the report. The end-to-end tests drive the same class.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/DataFolderLock.h"
#include "app/FrameTimes.h"
#include "app/GameReport.h"
#include "app/Options.h"
#include "app/SwitchFrames.h"
#include "engine/runtime.h"

namespace eng {
class InputRecorder;
}

struct DevFlags;
struct SettingsStore;
struct QuitRequest;

namespace app {

class BotInputBackend;

class App {
public:
    explicit App(Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Builds the engine and loads the first scene. False with a one-line message on failure.
    bool start(std::string& error);
    // After a failed start: true when a command-line value was at fault (exit code 2).
    bool failedOnArgument() const { return badArgument_; }
    // Runs until the window closes, a quit is asked for, or the frame limit is reached.
    // Returns the exit code.
    int run();
    // One frame: events, update, render. False once the app should stop.
    bool step();
    // Pauses the game and its sounds (the window lost focus or was minimised, the page was
    // hidden) or resumes them; the time away does not count.
    void setSuspended(bool suspended);
    // The caller calls step() at the display's rate (a browser's animation frames) and must
    // not be made to wait: step() then runs a frame only when the game's frame rate is due
    // one, instead of sleeping to the frame-rate cap.
    void setPacedByDisplay(bool paced) { pacedByDisplay_ = paced; }

    eng::Engine& engine() { return *engine_; }
    // The built-in player when --bot was given, else null.
    BotInputBackend* bot() { return bot_.get(); }
    long framesRun() const { return framesRun_; }
    // Writes the JSON report (also done by run() when --report is given).
    bool writeReport(const std::string& path, std::string& error) const;
    std::string reportJson() const;

private:
    bool finishFrameLimits();
    bool frameDue(double now);

    Options options_;
    DataFolderLock folderLock_;  // held for the whole run, released after the engine is gone
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<eng::InputRecorder> recorder_;
    std::unique_ptr<BotInputBackend> bot_;
    std::unique_ptr<DevFlags> devFlags_;
    std::unique_ptr<SettingsStore> settingsStore_;
    std::unique_ptr<QuitRequest> quitRequest_;
    RunWatch runWatch_;        // platforms in view and drops, for the report
    FrameTimes frameMs_;       // update + physics time of each frame
    FrameTimes wholeFrameMs_;  // events, update, render and present (no frame-cap sleep)
    FrameTimes settledFrameMs_;  // the same, from the frame after the first kSettleFrames
    SwitchFrames switchFrames_;  // frame by frame around each scene change
    double startEntry_ = 0.0;     // monotonic seconds when start() was entered
    double execToFirstFrameMs_ = -1.0;  // exec of the process to the end of the first frame
    double execToFirstFullFrameMs_ = -1.0;  // ... of the first presented frame with all its images
    double startupMs_ = -1.0;     // start() entry to the end of the first frame
    double firstSceneMs_ = 0.0;   // building and swapping in the first scene
    double longestSwitchMs_ = 0.0;  // the longest scene change after the first scene, to its first present
    uint64_t swapsSeen_ = 0;
    long framesRun_ = 0;
    bool suspended_ = false;
    bool unfocused_ = false;
    bool quit_ = false;
    bool badArgument_ = false;
    double lastTime_ = 0.0;
    bool pacedByDisplay_ = false;
    double nextFrameAt_ = 0.0;  // when paced by the display: the next frame's due time
};

// main() in a function, for tests: parses, runs, returns the exit code (2 for a bad argument).
int runMain(const std::vector<std::string>& args);

}  // namespace app
