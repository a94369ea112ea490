// The soak session: one program, headless, driven by a SoakDriver until enough level runs have
// ended, with resident memory sampled along the way.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/App.h"
#include "app/StateHash.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "tools/soak/SoakDriver.h"

namespace soak {
namespace {

// Bridges the engine's input polling to the driver: each poll runs one decide(), so the driver's
// frame counts and tally move on only when the engine polls. It keeps a reference, so the driver
// must outlive it.
class DriverInput : public eng::InputBackend {
public:
    explicit DriverInput(SoakDriver& driver) : driver_(driver) {}
    void poll(eng::InputFrame& out) override { out = driver_.decide(); }

private:
    SoakDriver& driver_;
};

// A folder of its own under the system's temporary folder, removed again at the end.
class ScratchFolder {
public:
    // mkdtemp overwrites the X's in place, hence the writable string. On failure path_ stays
    // empty, which runSoak checks before it starts the program.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ds-soak-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// The second number in statm is the resident size in pages; with 4096-byte pages, 5000 pages give
// 5000 * 4 = 20000 kB. Returns 0 if the file cannot be read.
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

SoakResult runSoak(const SoakOptions& options) {
    SoakResult result;
    // Declared outside the block that holds the App, so the folder is removed only after the
    // program has been destroyed.
    ScratchFolder scratch;
    app::Options o;
    o.headless = true;
    o.scene = 0;
    o.seed = options.seed;
    o.frames = LONG_MAX;  // the soak decides when to stop
    o.dataDir = options.dataDir.empty() ? scratch.path() : options.dataDir;
    o.recordFile = options.recordFile;
    if (o.dataDir.empty()) {
        result.failure = "cannot make a scratch folder for the progress";
        return result;
    }
    // A negative warmupRuns picks a tenth of the runs, but at least 10: 500 runs warm up for 50,
    // 60 runs for 10.
    const long warmup = options.warmupRuns >= 0 ? options.warmupRuns : std::max(10L, options.runs / 10);

    const auto t0 = std::chrono::steady_clock::now();
    {
        app::App a(o);
        std::string error;
        if (!a.start(error)) {
            result.failure = error;
            return result;
        }
        SoakDriver driver(a.engine().world(), options.seed);
        DriverInput input(driver);
        a.engine().input().setBackend(&input);
        result.rssStartKb = residentKb();
        bool warm = false;
        long lastLogged = -1;
        while (true) {
            if (!a.step()) {
                result.failure = "the program stopped by itself";
                break;
            }
            const SoakResult& t = driver.tally();
            // decide() clears both flags on entry and enterScene() sets one, so memory is sampled
            // once per scene change, not on every frame.
            if (driver.levelRunStarted() || driver.menuEntered()) {
                const long kb = residentKb();
                if (!warm && t.runs >= warmup) {
                    warm = true;
                    result.rssWarmKb = kb;
                }
                if (warm) result.rssMaxKb = std::max(result.rssMaxKb, kb);
                // runs counts ended runs, so the run now starting is printed as runs + 1.
                if (options.verbose && driver.levelRunStarted() && t.runs != lastLogged) {
                    lastLogged = t.runs;
                    std::printf("run %4ld  level %2d  wins %4ld  deaths %4ld  revives %4ld  menu %4ld  rss %ld kB\n",
                                t.runs + 1, a.engine().world().sceneIndex(), t.wins, t.deaths, t.revives,
                                t.menuVisits, kb);
                    std::fflush(stdout);
                }
            }
            // The driver counts a run when the next scene is entered, so the last run's sample
            // above is taken before the loop ends.
            if (t.runs >= options.runs) break;
            // sceneFrames() restarts with each scene, so the limit applies to a single level or
            // menu visit, not the whole session.
            if (driver.sceneFrames() > options.maxRunFrames) {
                result.failure = "stuck: " + std::to_string(driver.sceneFrames()) + " frames in scene '" +
                                 a.engine().world().sceneName() + "' after " + std::to_string(t.runs) + " runs";
                break;
            }
        }
        result.rssEndKb = residentKb();
        result.stateHash = app::stateHash(a.engine().world(), &a.engine().prefs());
        const SoakResult& t = driver.tally();
        result.runs = t.runs;
        result.wins = t.wins;
        result.deaths = t.deaths;
        result.revives = t.revives;
        result.deliberateDeaths = t.deliberateDeaths;
        result.menuVisits = t.menuVisits;
        result.playStarts = t.playStarts;
        result.mapStarts = t.mapStarts;
        result.retries = t.retries;
        result.nextLevels = t.nextLevels;
        result.toMenu = t.toMenu;
        result.highestLevel = t.highestLevel;
        result.frames = t.frames;
        // A session too short to reach the warm-up has no baseline; using the end value makes its
        // growth 0.
        if (!warm) result.rssWarmKb = result.rssMaxKb = result.rssEndKb;
        result.rssMaxKb = std::max(result.rssMaxKb, result.rssEndKb);
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (!result.failure.empty()) return result;
    const long growth = result.rssEndKb - result.rssWarmKb;
    // A negative limit turns the check off. The limit itself already fails: 80000 kB warm and
    // 84000 kB at the end is a growth of 4000, which a limit of 4000 rejects.
    if (options.maxGrowthKb >= 0 && growth >= options.maxGrowthKb) {
        result.failure = "resident memory grew by " + std::to_string(growth) + " kB after the warm-up (limit " +
                         std::to_string(options.maxGrowthKb) + " kB)";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace soak
