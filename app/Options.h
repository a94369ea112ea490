#pragma once
// Command line of the dropshaft program.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::optional<int> scene;   // --scene N: start in build-list scene N instead of the menu
    bool headless = false;      // --headless: no window, no audio device, fixed frame delta
    std::optional<long> frames; // --frames N: quit after N frames
    std::optional<unsigned long long> seed;  // --seed N: gameplay and cosmetic random seeds
    std::string dataDir;        // --data-dir DIR: where the preference store lives
    std::string assetDir;       // --assets DIR: scenes, templates and sprites (default: built in)
    std::string inputScript;    // --input FILE: drive the pointer from a recorded script
    std::string recordFile;     // --record FILE: record live input in the same format
    std::string reportFile;     // --report FILE: JSON report written at exit
    std::string frameLogFile;   // --frame-log FILE: every frame's times, as a table, at exit
    std::string screenshotFile; // --screenshot FILE: PNG of the last frame
    std::string adsMode;        // --ads MODE: behaviour of the local advertising stand-in
    int screenWidth = 540;      // --screen WxH: window / offscreen size in pixels
    int screenHeight = 960;
    bool dev = false;           // --dev: developer shortcuts in the menu
    bool bot = false;           // --bot: the built-in player steers and taps
    bool botRides = false;      // --bot-rides: the bot lets go for good after the first drop
    bool demo = false;          // --demo: the engine demo scene instead of the game
    bool help = false;
    bool version = false;  // --version
    bool listComponents = false;  // --list-components
    // --stress-saves N (not in the usage text): the save stress run of the kill test; N store
    // calls, 0 for no end.
    std::optional<long> stressSaves;
};

struct ParseResult {
    Options options;
    std::string error;  // one line, empty when the command line is good
};

ParseResult parseOptions(const std::vector<std::string>& args);
// Checks what the command line names on disk before anything starts: the asset folder and the
// input script exist, the data folder is a folder (or can be made), the files to write have a
// folder to go in. Returns one line naming the option, or empty.
std::string checkOptionPaths(const Options& options);
std::string usage();

}  // namespace app
