/*
 * Turns the command line into an Options value in two stages. parseOptions works on the text
 * alone: it reads the arguments from left to right, then refuses combinations that contradict each
 * other. checkOptionPaths takes the result and asks the disk about the names in it, and may create
 * the data folder, so it belongs after a parse that gave no error. Both stop at the first problem
 * and hand it back as text, with an empty string meaning success. In between, an empty path means
 * that the option was not given, which the checks rely on to skip it.
 */
#include "app/Options.h"

#include <charconv>
#include <dirent.h>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "engine/ads.h"
#include "engine/core.h"
#include "engine/runtime.h"

namespace app {
namespace {

// Accepts a string only if the number uses up all of it: "12x", " 5" and "+5" fail, and so does a
// value too large for T. On failure out may still have been written ("12x" leaves 12), so callers
// use it only after true.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

// This text is written by hand and not derived from the parser: a new option needs its line here,
// a branch in parseOptions and a field in Options.
std::string usage() {
    return "usage: dropshaft [options]\n"
           "  --scene N         start in scene N of the build list (0 is the menu)\n"
           "  --headless        run without a window or audio device, with a fixed frame delta\n"
           "  --frames N        quit after N frames\n"
           "  --seed N          seed of the gameplay and cosmetic random generators\n"
           "  --data-dir DIR    folder of the saved progress (default: the user's data folder)\n"
           "  --assets DIR      folder of the scenes, templates and sprites (default: the\n"
           "                    installed data, share/dropshaft beside the program's folder)\n"
           "  --input FILE      drive the pointer from an input script\n"
           "  --record FILE     record the live input as an input script\n"
           "  --report FILE     write a JSON report at exit\n"
           "  --frame-log FILE  write every frame's times (whole, update, render) and what\n"
           "                    the renderer made in it, as a tab-separated table, at exit\n"
           "  --screenshot FILE write a PNG of the last frame\n"
           "  --screen WxH      window or offscreen size in pixels (default 540x960)\n"
           "  --ads MODE        advertising stand-in, comma-separated: one of normal, never,\n"
           "                    fail, instant; delay=SECONDS (until an advert is ready),\n"
           "                    length=SECONDS (of every advert), autoclose (adverts close\n"
           "                    themselves at their end); also DROPSHAFT_ADS\n"
           "  --dev             developer shortcuts in the menu\n"
           "  --bot             the built-in player plays; headless without --frames it stops\n"
           "                    when its level run ends (won, or dead with no revive left)\n"
           "  --bot-rides       the bot lets go for good after the first drop and takes no\n"
           "                    revive (how long does a ball that only rides live?)\n"
           "  --demo            the engine demo scene (falling balls, a trigger, UI, sound)\n"
           "  --list-components print every component a scene may name, its fields, their types\n"
           "                    and defaults, as Markdown (docs/components.md is this output)\n"
           "  --version         print the version\n"
           "  --help            show this text\n";
}

// Every element is read as an option, so the program's own name must not be in args. A repeated
// option overwrites its earlier value, and --help does not end the parse: a mistake after it is
// still an error. When error is set, options holds whatever was read up to then.
ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the current option and steps i past it, so the loop does not
        // read it as an option too. A following "--" word is refused, so "--report --bot" is an
        // error and not a file named --bot. A single dash passes, which lets "--scene -1" reach
        // the range check and its clearer message.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            // An empty value, such as a quoted but unset shell variable, would look the same as an
            // option never given.
            if (args[i + 1].empty()) {
                r.error = "option " + a + " needs a value, got an empty one";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--list-components") {
            o.listComponents = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--bot-rides") {
            // Setting bot as well makes the checks on --bot after the loop hold for this option
            // too.
            o.bot = true;
            o.botRides = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--scene") {
            int n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--scene expects a scene index (0 or more), got '" + v + "'";
                return r;
            }
            o.scene = n;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--frames expects a number of frames, got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--seed") {
            unsigned long long n = 0;
            if (!value(v)) return r;
            // No test for a negative number is needed: from_chars takes no minus sign for an
            // unsigned type, so "-1" already fails.
            if (!parseNumber(v, n)) {
                r.error = "--seed expects a whole number, got '" + v + "'";
                return r;
            }
            o.seed = n;
        } else if (a == "--screen") {
            if (!value(v)) return r;
            size_t x = v.find('x');
            int w = 0, h = 0;
            // For "540x960" x is 3, and the parts are "540" and "960"; "540x960x2" fails because
            // "960x2" is not a number. The test for a missing x comes first, since npos + 1 would
            // wrap to 0 and read the whole string as the height.
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                r.error = "--screen expects WIDTHxHEIGHT in pixels (64 to 8192), got '" + v + "'";
                return r;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return r;
        } else if (a == "--input") {
            if (!value(o.inputScript)) return r;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return r;
        } else if (a == "--report") {
            if (!value(o.reportFile)) return r;
        } else if (a == "--frame-log") {
            if (!value(o.frameLogFile)) return r;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return r;
        } else if (a == "--assets") {
            if (!value(o.assetDir)) return r;
        } else if (a == "--ads") {
            if (!value(o.adsMode)) return r;
            // Parsed here only to report a bad mode early: settings is discarded, and o.adsMode
            // keeps the text itself.
            eng::AdSettings settings;
            std::string why;
            if (!eng::parseAdMode(o.adsMode, settings, why)) {
                r.error = "--ads: " + why;
                return r;
            }
        } else if (a == "--stress-saves") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--stress-saves expects a number of store calls (0 for no end), got '" + v + "'";
                return r;
            }
            // A given 0 is stored as a value, which keeps "no end" apart from the option being
            // absent.
            o.stressSaves = n;
        } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            // Known options are compared whole, so "--seed=5" gets this far and is answered with
            // "--seed 5". This branch must stay ahead of the general unknown-option one to give
            // that hint.
            r.error = "unknown option '" + a + "' (write the value after a space: " +
                      a.substr(0, a.find('=')) + " " + a.substr(a.find('=') + 1) + ")";
            return r;
        } else if (a.rfind("-", 0) != 0) {
            // A stray word, for example the 5 in "--bot 5": the message names the argument before
            // it, --bot, as the likely cause.
            r.error = "unexpected argument '" + a + "'" +
                      (i > 0 ? " after " + args[i - 1] + ", which takes no value" : std::string()) +
                      " (try --help)";
            return r;
        } else {
            r.error = "unknown option '" + a + "' (try --help)";
            return r;
        }
    }
    // The combinations are checked after the loop so that the order of the options does not
    // matter. This tests whether the option was given, not its number, so --stress-saves 0 needs a
    // data folder too.
    if (o.stressSaves && o.dataDir.empty()) {
        // The stress run overwrites the progress it finds; never the player's own.
        r.error = "--stress-saves needs --data-dir";
        return r;
    }
    if (o.bot && !o.inputScript.empty()) {
        r.error = "--bot and --input both drive the pointer; give one of them";
        return r;
    }
    if (o.bot && o.demo) {
        r.error = "--bot plays the game, not the --demo scene";
        return r;
    }
    return r;
}

namespace {

namespace fs = std::filesystem;
namespace path = eng::path;

// The folder a file given on the command line would be written into must exist.
std::string checkOutputFile(const char* option, const std::string& file) {
    // An option that was not given has nothing to check.
    if (file.empty()) return {};
    if (path::isDirectory(file)) return std::string(option) + ": '" + file + "' is a folder";
    std::string folder = path::parentOf(file);
    // A bare file name can have no folder part; it is then written into the current folder.
    if (folder.empty()) folder = ".";
    if (!path::isDirectory(folder)) {
        return std::string(option) + ": no folder '" + folder + "' to write '" + file + "' into";
    }
    return {};
}

// The files of the data folder that the game keeps (the stores with the side files SQLite and
// the store make beside them, the folder lock, the advertising settings). An output option that
// names one of them would overwrite the player's progress.
bool isDataFolderFile(const std::string& name) {
    // settings.json needs its full name here, as it does not begin with "settings.db" and the
    // prefix test below would miss it.
    if (name == "dropshaft.lock" || name == "settings.json") return true;
    for (const char* store : {"progress.db", "settings.db"}) {
        if (name.rfind(store, 0) == 0) return true;  // the store, -journal, .new, .corrupt-...
    }
    return false;
}

// The same file, or the same place for a file that is not there yet (through links and "..").
bool samePlace(const std::string& a, const std::string& b) {
    // Two existing files are compared by identity, which also finds hard links that no comparison
    // of paths could show.
    if (path::exists(a) && path::exists(b)) return path::sameFile(a, b);
    std::error_code ec;  // one is not there yet: compare where each would be
    // weakly_canonical resolves the part of the path that exists and tidies the rest by text
    // alone. From a folder /w that holds data, "data/../run.json" and "run.json" both become
    // /w/run.json.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ca == cb;
}

// Returns an error if writing file would hit one of the game's own files in dataDir. An empty
// dataDir means there is no folder to protect, and the check passes.
std::string checkOutputIsNotKept(const char* option, const std::string& file, const std::string& dataDir) {
    if (file.empty() || dataDir.empty()) return {};
    std::error_code ec;
    const std::string out = path::absolute(file, ec);
    const std::string folder = path::parentOf(out);
    const std::string name = path::fileNameOf(out);
    // By its folder and name, and as a file: a hard link to the store is the store too.
    bool kept = samePlace(folder, dataDir) && isDataFolderFile(name);
    // Only a file that exists can be another name for a stored one, so the folder is searched just
    // then. If it cannot be opened, the result of the name test stands.
    if (!kept && path::exists(out)) {
        if (DIR* dir = ::opendir(dataDir.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string entryName = entry->d_name;
                if (entryName == "." || entryName == "..") continue;
                // The name test goes first, so the disk is asked only about entries that the game
                // keeps.
                if (isDataFolderFile(entryName) && samePlace(path::joined(dataDir, entryName), out)) {
                    kept = true;
                    break;
                }
            }
            ::closedir(dir);
        }
    }
    if (!kept) return {};
    return std::string(option) + ": '" + file + "' is a file the game keeps the player's progress in; "
           "write it somewhere else";
}

}  // namespace

// Reports the first problem in the order below, so inputs and the data folder come before the
// outputs. It is more than a query: a data folder that does not exist yet is created.
std::string checkOptionPaths(const Options& o) {
    std::error_code ec;
    if (!o.assetDir.empty() && !path::isDirectory(o.assetDir)) {
        return "--assets: '" + o.assetDir + "' is not a folder";
    }
    if (!o.inputScript.empty() && !path::isRegularFile(o.inputScript)) {
        return "--input: cannot read '" + o.inputScript + "': " +
               (path::exists(o.inputScript) ? "not a file" : "no such file");
    }
    if (!o.dataDir.empty()) {
        // A missing folder is made now, so a path that cannot be used is reported here rather than
        // when progress is first saved.
        if (path::exists(o.dataDir)) {
            if (!path::isDirectory(o.dataDir)) return "--data-dir: '" + o.dataDir + "' is not a folder";
        } else if (!path::makeDirectories(o.dataDir, ec) || ec) {
            return "--data-dir: cannot make the folder '" + o.dataDir + "': " +
                   (ec ? ec.message() : "unknown error");
        }
    }
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the braced pairs after it could not supply one. The strings are held by pointer and not
    // copied.
    for (auto [option, file] : {std::pair<const char*, const std::string*>{"--record", &o.recordFile},
                                {"--report", &o.reportFile},
                                {"--frame-log", &o.frameLogFile},
                                {"--screenshot", &o.screenshotFile}}) {
        std::string problem = checkOutputFile(option, *file);
        if (!problem.empty()) return problem;
    }
    const bool writes = !o.recordFile.empty() || !o.reportFile.empty() || !o.screenshotFile.empty() ||
                        !o.frameLogFile.empty();
    // The user's own data folder is looked up only when some file will be written. With no output
    // dataDir may stay empty, since the loop below then has nothing to compare.
    const std::string dataDir =
        !o.dataDir.empty() || !writes ? o.dataDir : eng::userDataFolder("DropShaft", "dropshaft");
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--record", &o.recordFile}, {"--report", &o.reportFile}, {"--frame-log", &o.frameLogFile},
        {"--screenshot", &o.screenshotFile}};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const auto [option, file] = outputs[i];
        std::string problem = checkOutputIsNotKept(option, *file, dataDir);
        if (!problem.empty()) return problem;
        if (file->empty()) continue;
        // Nor the script being played, nor another output of the same run.
        if (!o.inputScript.empty() && samePlace(*file, o.inputScript))
            return std::string(option) + ": '" + *file + "' is the --input script; write it somewhere else";
        // Looking only at earlier outputs covers each pair once. If --report and --screenshot name
        // the same file, it is found at i = 3, j = 1, and the message is about --screenshot and
        // mentions --report.
        for (size_t j = 0; j < i; ++j) {
            if (!outputs[j].second->empty() && samePlace(*file, *outputs[j].second))
                return std::string(option) + ": '" + *file + "' is also the file of " + outputs[j].first;
        }
    }
    return {};
}

}  // namespace app
