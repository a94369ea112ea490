// Bad input to the real program: every option with a missing or wrong value, and every kind of
// fault in a scene file of a broken copy of the assets (--assets). Each gets one clear message
// (the option, or the file and the place in it) and its exit code: 2 for the command line, 1 for
// the data. Neither touches the saved progress: the store file is byte for byte the same after.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/game_process.h"
#include "e2e/progress_file.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::readBytes;
using e2e::runGame;
using e2e::writeBytes;
using nlohmann::json;

namespace {

// The lines of the output that are not information.
std::vector<std::string> messages(const std::string& output) {
    // Keeps the program's lines in order and leaves out blank ones, so the tests can count
    // messages: one stray warning changes the count and fails the case.
    std::vector<std::string> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        // With position 0, rfind can match only at the very start, so a line with [info] further
        // in still counts as a message.
        if (!line.empty() && line.rfind("[info]", 0) != 0) out.push_back(line);
    }
    return out;
}

// Used for failure output: when the number of messages is wrong, it shows which lines there were,
// one to a row.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

// A data folder holding saved progress, made with SQLite itself.
class SavedProgressFolder {
public:
    // Builds a small but real store before the game runs, then remembers its exact bytes, which
    // expectUntouched() later compares with the file on disk.
    explicit SavedProgressFolder(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder);
        sqlite3* db = nullptr;
        sqlite3_open(db_path().c_str(), &db);
        sqlite3_exec(
            db,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
            "INSERT INTO prefs VALUES ('Coin', 777), ('ReachedLevel', 4), ('Normal Ball', 1);",
            nullptr, nullptr, nullptr);
        // Closed before the snapshot, so the test holds no connection to the file while the game
        // runs and the bytes read are those of a finished file.
        sqlite3_close(db);
        bytes_ = readBytes(db_path());
    }
    fs::path db_path() const { return folder_ / "progress.db"; }
    // The progress is exactly as it was made: same bytes, same values.
    void expectUntouched() const {
        // Comparing bytes is stricter than comparing values: it also catches a store that was
        // opened and rewritten with the same three rows.
        EXPECT_EQ(readBytes(db_path()), bytes_) << "the progress file changed";
        // The values come back as a map, so row order plays no part. When the bytes differ, this
        // check tells whether the saved values changed too.
        EXPECT_EQ(
            readProgress(db_path()),
            (std::map<std::string, int>{{"Coin", 777}, {"Normal Ball", 1}, {"ReachedLevel", 4}}));
        // SQLite keeps its rollback journal beside the database under this name while a write is
        // open. One left behind would mean a write was begun and not finished, even with the main
        // file unchanged.
        EXPECT_FALSE(fs::exists(db_path().string() + "-journal"));
    }

private:
    fs::path folder_;
    // The whole file as it was just after creation; it is not refreshed later, so each check is
    // against the original state.
    std::string bytes_;
};

// ---- The command line ---------------------------------------------------------------------

struct BadOption {
    // The table is built before any scratch folder exists, so paths are written as placeholders
    // and filled in by substitute() when the case runs. {link} is also allowed: a hard link to the
    // progress file.
    std::vector<std::string> args;  // {data} is the data folder, {file} a plain file, {nowhere}
                                    // a path in a folder that does not exist
    const char* message;            // the one message, from its start after "dropshaft: "
};

// GoogleTest finds this by argument type and uses it to show the parameter; without it a failing
// case would be printed as raw bytes.
void PrintTo(const BadOption& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << " ";
}

// Messages are compared as prefixes, so an entry may stop where the rest doesn't matter: '--ads: '
// fixes only the option. The test puts '--headless --frames 5' before these arguments and mostly
// '--data-dir' with a folder after them. A bare '--frames' is therefore followed by '--data-dir',
// and the expected message holds only if the program refuses to take another option as the value.
const BadOption kBadOptions[] = {
    {{"--bogus"}, "unknown option '--bogus'"},
    {{"-x"}, "unknown option '-x'"},
    {{"--frames=10"}, "unknown option '--frames=10' (write the value after a space: --frames 10)"},
    {{"--headless", "yes"}, "unexpected argument 'yes' after --headless, which takes no value"},
    {{"--frames"}, "option --frames needs a value"},
    {{"--frames", "ten"}, "--frames expects a number of frames, got 'ten'"},
    {{"--frames", "-1"}, "--frames expects a number of frames, got '-1'"},
    {{"--frames", "99999999999999999999999"}, "--frames expects a number of frames"},
    {{"--scene"}, "option --scene needs a value"},
    {{"--scene", "1x"}, "--scene expects a scene index (0 or more), got '1x'"},
    {{"--scene", "-2"}, "--scene expects a scene index (0 or more), got '-2'"},
    {{"--scene", "999"}, "--scene: no scene with index 999"},
    {{"--seed", "--headless"}, "option --seed needs a value"},
    {{"--seed", "1.5"}, "--seed expects a whole number, got '1.5'"},
    {{"--screen"}, "option --screen needs a value"},
    {{"--screen", "100"}, "--screen expects WIDTHxHEIGHT in pixels (64 to 8192), got '100'"},
    {{"--screen", "10x10"}, "--screen expects WIDTHxHEIGHT in pixels (64 to 8192), got '10x10'"},
    {{"--screen", "540x"}, "--screen expects WIDTHxHEIGHT in pixels (64 to 8192), got '540x'"},
    {{"--data-dir"}, "option --data-dir needs a value"},
    {{"--data-dir", ""}, "option --data-dir needs a value, got an empty one"},
    {{"--data-dir", "{file}"}, "--data-dir: '{file}' is not a folder"},
    {{"--data-dir", "{file}/sub"}, "--data-dir: cannot make the folder '{file}/sub'"},
    {{"--input"}, "option --input needs a value"},
    {{"--input", "{nowhere}"}, "--input: cannot read '{nowhere}': no such file"},
    {{"--input", "{data}"}, "--input: cannot read '{data}': not a file"},
    {{"--record", "{nowhere}"}, "--record: no folder"},
    {{"--report", "{nowhere}"}, "--report: no folder"},
    {{"--report", "{data}"}, "--report: '{data}' is a folder"},
    {{"--screenshot", "{nowhere}"}, "--screenshot: no folder"},
    {{"--screenshot"}, "option --screenshot needs a value"},
    {{"--ads"}, "option --ads needs a value"},
    {{"--ads", "sometimes"}, "--ads: "},
    {{"--assets"}, "option --assets needs a value"},
    {{"--assets", "{nowhere}"}, "--assets: '{nowhere}' is not a folder"},
    {{"--stress-saves", "lots"}, "--stress-saves expects a number of store calls"},
    // An output must never land on a file the game keeps progress in, by any way of naming it.
    {{"--report", "{data}/progress.db"}, "--report: '{data}/progress.db' is a file the game keeps"},
    {{"--record", "{data}/settings.db"}, "--record: '{data}/settings.db' is a file the game keeps"},
    {{"--screenshot", "{data}/progress.db-journal"}, "--screenshot: '{data}/progress.db-journal' is a file"},
    {{"--report", "{data}/../data/./progress.db"}, "--report: '{data}/../data/./progress.db' is a file"},
    {{"--report", "{data}/dropshaft.lock"}, "--report: '{data}/dropshaft.lock' is a file the game keeps"},
    {{"--report", "{link}"}, "--report: '{link}' is a file the game keeps"},
    {{"--report", "{file}", "--screenshot", "{file}"}, "--screenshot: '{file}' is also the file of --report"},
};

// Fills in the placeholders in both the arguments and the expected message, so the two name the
// same paths.
std::string substitute(std::string text, const std::map<std::string, std::string>& names) {
    for (const auto& [name, value] : names) {
        // Each search starts again from the front and goes on until the name is gone. A value must
        // therefore not contain its own placeholder, or the loop would not end.
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    }
    return text;
}

// Empty, but TEST_P needs a fixture class to carry the parameter. The plain TESTs below share only
// its name: the parameterised cases run under the prefix Options/.
class BadOptionTest : public ::testing::TestWithParam<BadOption> {};

// Runs the program once per table entry against a fresh folder with saved progress, then checks
// the exit code, the single message and the store.
TEST_P(BadOptionTest, OneMessageNamingTheOptionExitTwoAndTheProgressUntouched) {
    testsupport::ScratchDir scratch("ds-badopt");
    // The folder must be called 'data': one case reaches the store as
    // {data}/../data/./progress.db, which goes up and comes back down by that name.
    const fs::path data = scratch.path() / "data";
    SavedProgressFolder progress(data);
    writeBytes(scratch.path() / "plain", "a file, not a folder");
    // The parent of {nowhere} is deliberately not created, and the last check of the test makes
    // sure the program didn't create it either.
    const std::map<std::string, std::string> names = {
        {"{data}", data.string()},
        {"{file}", (scratch.path() / "plain").string()},
        {"{nowhere}", (scratch.path() / "no-such-folder" / "x.txt").string()},
        {"{link}", (scratch.path() / "link.json").string()}};
    // A hard link elsewhere to the progress file is the progress file.
    fs::create_hard_link(progress.db_path(), scratch.path() / "link.json");

    // If the program wrongly accepts a case, these arguments end the run after five frames, so the
    // test fails instead of playing on.
    std::vector<std::string> args = {"--headless", "--frames", "5"};
    // Cases about --data-dir bring their own. Adding a second one would spoil them: the bare
    // '--data-dir' must stay the last word on the command line to have nothing after it.
    bool ownDataDir = false;
    for (const auto& a : GetParam().args) {
        args.push_back(substitute(a, names));
        ownDataDir = ownDataDir || a == "--data-dir";
    }
    // Points the run at the folder prepared above; otherwise expectUntouched() would be watching a
    // store the program had no reason to open.
    if (!ownDataDir) {
        args.push_back("--data-dir");
        args.push_back(data.string());
    }
    const GameRun run = runGame(args);
    EXPECT_EQ(run.code, 2) << run.output;
    const std::vector<std::string> lines = messages(run.output);
    // An ASSERT, because front() below must not be called on an empty list.
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const std::string expected = "dropshaft: " + substitute(GetParam().message, names);
    // A prefix match: rfind gives 0 only if the line begins with the expected text, and whatever
    // follows is left open.
    EXPECT_EQ(lines.front().rfind(expected, 0), 0u) << lines.front() << "\nexpected: " << expected;
    progress.expectUntouched();
    EXPECT_FALSE(fs::exists(scratch.path() / "no-such-folder"));
}

INSTANTIATE_TEST_SUITE_P(Options, BadOptionTest, ::testing::ValuesIn(kBadOptions));

// Run without --data-dir on purpose, so no folder has been named for the store calls. The whole
// line is compared here, not just its start.
TEST(BadOptionTest, TheStressRunNeverTakesThePlayersOwnProgress) {
    const GameRun run = runGame({"--stress-saves", "5"});
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_EQ(messages(run.output),
              std::vector<std::string>{"dropshaft: --stress-saves needs --data-dir"});
}

TEST(BadOptionTest, TheAdvertModeFromTheEnvironmentIsCheckedLikeTheOption) {
    testsupport::ScratchDir scratch("ds-badenv");
    // Set in the test's own process, for the game to inherit when it is started.
    setenv("DROPSHAFT_ADS", "bogus", 1);
    const GameRun run = runGame({"--headless", "--frames", "5", "--data-dir", scratch.path().string()});
    // Cleared before the checks, since a failing ASSERT leaves the test at once and the value
    // would then reach the runs of later tests.
    unsetenv("DROPSHAFT_ADS");
    EXPECT_EQ(run.code, 2) << run.output;
    const std::vector<std::string> lines = messages(run.output);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    // The message has to name the variable, not --ads, as the user typed no such option.
    EXPECT_EQ(lines.front().rfind("dropshaft: DROPSHAFT_ADS: ", 0), 0u) << lines.front();
}

// An output file that cannot be written whole (a full disk) fails the run, naming the file.
TEST(BadOptionTest, AnOutputThatCannotBeWrittenWholeExitsOne) {
    // On Linux this device can be opened like a file, but writes to it fail as if the disk were
    // full. The fault therefore shows only when the output is written, not when the options are
    // checked.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    testsupport::ScratchDir scratch("ds-full");
    for (const char* option : {"--report", "--record", "--screenshot"}) {
        SCOPED_TRACE(option);
        const GameRun run = runGame({"--headless", "--frames", "5", "--data-dir",
                                     scratch.path().string(), option, "/dev/full"});
        // The code is 1 and not 2 because the command line itself is valid; it is the writing that
        // fails.
        EXPECT_EQ(run.code, 1) << run.output;
        const std::vector<std::string> lines = messages(run.output);
        ASSERT_EQ(lines.size(), 1u) << joined(lines);
        EXPECT_NE(lines.front().find("'/dev/full'"), std::string::npos) << lines.front();
    }
}

// ---- Scene files ----------------------------------------------------------------------------

// A copy of the shipped assets that a case breaks.
class AssetCopy {
public:
    // Copies the whole tree for each case, so a fault can't leak into another case and the shipped
    // assets are only read.
    explicit AssetCopy(const fs::path& to) : root_(to) {
        fs::copy(DS_ASSET_DIR, to, fs::copy_options::recursive);
    }
    const fs::path& root() const { return root_; }
    // Returns a separate document: changes to it reach the copy only through write(). A missing or
    // malformed file makes the parser throw, which fails the test.
    json read(const std::string& file) const {
        std::ifstream in(root_ / file);
        return json::parse(in);
    }
    // The library sorts object keys when it writes, so line numbers may differ from the shipped
    // file, but arrays keep their order. That is why indexes such as objects[3] found before the
    // write still hold after it.
    void write(const std::string& file, const json& j) const {
        writeBytes(root_ / file, j.dump(1));
    }

private:
    fs::path root_;
};

// The index of the first object with this name at the top of a scene, or -1.
int objectIndex(const json& scene, const std::string& name) {
    const json& objects = scene.at("objects");
    for (size_t i = 0; i < objects.size(); ++i) {
        // An object without a name gives the empty default and is passed over instead of throwing.
        if (objects[i].value("name", "") == name) return static_cast<int>(i);
    }
    return -1;
}

// Index of the first component of a type in an object, or -1.
int componentIndex(const json& object, const std::string& type) {
    // Throws if the object has no components list, so a caller walking over arbitrary objects must
    // check for that first, as the menu case does.
    const json& components = object.at("components");
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].value("type", "") == type) return static_cast<int>(i);
    }
    return -1;
}

// Index of the first object that is an instance of a template, or -1.
int instanceIndex(const json& scene, const std::string& templateFile) {
    const json& objects = scene.at("objects");
    for (size_t i = 0; i < objects.size(); ++i) {
        // Objects written out in full have no template key; they give the empty default and don't
        // match.
        if (objects[i].value("template", "") == templateFile) return static_cast<int>(i);
    }
    return -1;
}

struct SceneFault {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    int scene;         // started with --scene
    // This is the file the message must name, which need not be the one that was changed: a fault
    // inside the coin template is reported at the level that uses it.
    const char* file;  // the file that names the fault, relative to the assets
    // Breaks the copy; returns the place in the file (json path) the message must name.
    std::function<std::string(const AssetCopy&)> breakIt;
    // Searched for anywhere in the error line, so it may be any telling part of the message.
    const char* what;  // fragment of the message after the place
};

void PrintTo(const SceneFault& c, std::ostream* os) { *os << c.name; }

// The files of scenes 1 and 0: a case that breaks one of them starts the game with the matching
// index.
constexpr const char* kLevel = "scenes/level_01.json";
constexpr const char* kMenu = "scenes/menu.json";

// The run controller of level 1, the object every level has.
std::string levelControl(const AssetCopy& a, const std::function<void(json& component)>& edit,
                         const std::string& field) {
    // Edits the component in a fresh copy of the scene, saves it and builds the place from the
    // indexes found. With the object at 3, the component at 1 and field '.scrollSpeed', the result
    // is 'objects[3].components[1].scrollSpeed'.
    json scene = a.read(kLevel);
    const int o = objectIndex(scene, "GameControl");
    // A result that begins with a bracket is not a place but a report that the fault couldn't be
    // made; SceneFaultTest stops on it before it runs the game.
    if (o < 0) return "(no GameControl object in " + std::string(kLevel) + ")";
    // A reference into scene, not a copy, so that the edit below is part of what gets written.
    json& object = scene["objects"][static_cast<size_t>(o)];
    const int c = componentIndex(object, "GameControl");
    if (c < 0) return "(no GameControl component)";
    edit(object["components"][static_cast<size_t>(c)]);
    a.write(kLevel, scene);
    return "objects[" + std::to_string(o) + "].components[" + std::to_string(c) + "]" + field;
}

// Each breakIt gets its own fresh copy of the assets and must leave its fault on disk before it
// returns, because the game reads only the files.
const SceneFault kSceneFaults[] = {
    {"UnknownComponent", 1, kLevel,
     [](const AssetCopy& a) {
         json scene = a.read(kLevel);
         const int o = objectIndex(scene, "GameControl");
         json& components = scene["objects"][static_cast<size_t>(o)]["components"];
         // Added at the end so that the existing components keep their indexes; the new one is
         // then at size() - 1.
         components.push_back({{"type", "NoSuchThing"}});
         a.write(kLevel, scene);
         return "objects[" + std::to_string(o) + "].components[" +
                std::to_string(components.size() - 1) + "].type";
     },
     "unknown component type 'NoSuchThing'"},
    {"UnknownField", 1, kLevel,
     [](const AssetCopy& a) {
         // A misspelt key next to the real scrollSpeed: it has to be refused by name, not quietly
         // ignored.
         return levelControl(
             a, [](json& c) { c["scrolSpeed"] = 1.5; }, ".scrolSpeed");
     },
     "GameControl has no field 'scrolSpeed'"},
    {"WrongType", 1, kLevel,
     [](const AssetCopy& a) {
         return levelControl(
             a, [](json& c) { c["scrollSpeed"] = "fast"; }, ".scrollSpeed");
     },
     "expected a number"},
    {"MissingReference", 1, kLevel,
     [](const AssetCopy& a) {
         // The value has the right type, a path as text, so this fault can be found only by
         // looking the object up in the scene.
         return levelControl(
             a, [](json& c) { c["scoreText"] = "Canvas/HUD/Nowhere"; }, ".scoreText");
     },
     "no object at 'Canvas/HUD/Nowhere'"},
    {"MissingAsset", 1, kLevel,
     [](const AssetCopy& a) {
         json scene = a.read(kLevel);
         const int o = objectIndex(scene, "Finish");
         json& object = scene["objects"][static_cast<size_t>(o)];
         const int c = componentIndex(object, "SpriteRenderer");
         object["components"][static_cast<size_t>(c)]["sprite"] = "sprites/world/gone.svg";
         a.write(kLevel, scene);
         return "objects[" + std::to_string(o) + "].components[" + std::to_string(c) + "].sprite";
     },
     "cannot open"},
    {"UnknownTemplate", 1, kLevel,
     [](const AssetCopy& a) {
         json scene = a.read(kLevel);
         const int o = instanceIndex(scene, "templates/coin.json");
         scene["objects"][static_cast<size_t>(o)]["template"] = "templates/no_coin.json";
         a.write(kLevel, scene);
         return "objects[" + std::to_string(o) + "].template";
     },
     "template 'templates/no_coin.json' cannot be used"},
    {"FaultInsideATemplate", 1, kLevel,
     [](const AssetCopy& a) {
         json coin = a.read("templates/coin.json");
         // The level file stays as it was. The message must give two places: the instance in the
         // level, returned below, and the component inside the template, given by the fragment
         // after it.
         coin["object"]["components"][0]["glitter"] = true;
         a.write("templates/coin.json", coin);
         const int o = instanceIndex(a.read(kLevel), "templates/coin.json");
         return "objects[" + std::to_string(o) + "].template";
     },
     "coin.json: object.components[0].glitter: "},
    {"MalformedJson", 1, kLevel,
     [](const AssetCopy& a) {
         std::string text = readBytes(a.root() / kLevel);
         // Where the cut falls depends on the length of the file, so the place is given only as
         // 'line ' without a number.
         writeBytes(a.root() / kLevel, text.substr(0, text.size() / 2));
         return std::string("line ");
     },
     "syntax error"},
    {"MalformedMenu", 0, kMenu,
     [](const AssetCopy& a) {
         // The second of the two commas is the 31st character of the only line, and that is where
         // the parser has to stop.
         writeBytes(a.root() / kMenu, "{\"objects\": [ {\"name\": \"Main\",, } ]}");
         return std::string("line 1, column 31");
     },
     "syntax error"},
    {"MenuUnknownField", 0, kMenu,
     [](const AssetCopy& a) {
         json scene = a.read(kMenu);
         json& objects = scene["objects"];
         for (size_t o = 0; o < objects.size(); ++o) {
             // componentIndex() throws on an object without a components list, so such objects are
             // skipped here.
             if (!objects[o].contains("components")) continue;
             const int c = componentIndex(objects[o], "MainScreenController");
             if (c < 0) continue;
             objects[o]["components"][static_cast<size_t>(c)]["playButton"] = 3;
             a.write(kMenu, scene);
             return "objects[" + std::to_string(o) + "].components[" + std::to_string(c) +
                    "].playButton";
         }
         return std::string("(no MainScreenController at the top of the menu)");
     },
     "MainScreenController has no field 'playButton'"},
    // Every scene of the build list is checked at the start, not only the first one.
    {"LaterLevelMissing", 0, "scenes/level_07.json",
     [](const AssetCopy& a) {
         // With the file gone there is no place inside it to name, so the message uses '$', the
         // root of the document.
         fs::remove(a.root() / "scenes/level_07.json");
         return std::string("$");
     },
     "cannot open the file"},
    {"LaterLevelMalformed", 0, "scenes/level_30.json",
     [](const AssetCopy& a) {
         std::string text = readBytes(a.root() / "scenes/level_30.json");
         writeBytes(a.root() / "scenes/level_30.json", text.substr(0, text.size() / 2));
         return std::string("line ");
     },
     "syntax error"},
    {"LaterLevelUnknownTemplate", 0, "scenes/level_45.json",
     [](const AssetCopy& a) {
         json scene = a.read("scenes/level_45.json");
         const int o = instanceIndex(scene, "templates/coin.json");
         if (o < 0) return std::string("(no coin in level 45)");
         scene["objects"][static_cast<size_t>(o)]["template"] = "templates/no_coin.json";
         a.write("scenes/level_45.json", scene);
         return "objects[" + std::to_string(o) + "].template";
     },
     "template 'templates/no_coin.json' cannot be used"},
    // Only plain files are read: a named pipe in a sprite's place would hang the load.
    {"SpriteIsANamedPipe", 1, kLevel,
     [](const AssetCopy& a) {
         json scene = a.read(kLevel);
         const int o = objectIndex(scene, "Finish");
         json& object = scene["objects"][static_cast<size_t>(o)];
         const int c = componentIndex(object, "SpriteRenderer");
         // The path is taken from the scene, which itself stays unchanged: the pipe replaces the
         // image under the same name.
         const std::string sprite = object["components"][static_cast<size_t>(c)]["sprite"];
         // mkfifo fails if the name is already taken, so the real image has to go first.
         fs::remove(a.root() / sprite);
         if (mkfifo((a.root() / sprite).c_str(), 0644) != 0) return std::string("(mkfifo failed)");
         return "objects[" + std::to_string(o) + "].components[" + std::to_string(c) + "].sprite";
     },
     "is a named pipe, not a file that can be read"},
    {"BuildListMissingFile", 1, "scenes/build_list.json",
     [](const AssetCopy& a) {
         // The entry has an index and a name but no file. The top of this document is an array, so
         // the place is '[0]' with no key before it.
         writeBytes(a.root() / "scenes/build_list.json", "[{\"index\": 0, \"name\": \"Menu\"}]");
         return std::string("[0]");
     },
     "file"},
};

class SceneFaultTest : public ::testing::TestWithParam<SceneFault> {};

// Breaks a fresh copy, starts the game on it and expects the error to lead to the exact spot, with
// the saved progress left alone.
TEST_P(SceneFaultTest, OneMessageNamingFileAndPlaceExitOneAndTheProgressUntouched) {
    const SceneFault& c = GetParam();
    testsupport::ScratchDir scratch("ds-badscene");
    const fs::path data = scratch.path() / "data";
    SavedProgressFolder progress(data);
    // The folder must be called 'assets', because the expected message begins with that name.
    AssetCopy assets(scratch.path() / "assets");
    const std::string place = c.breakIt(assets);
    // Stops when the assets no longer hold what the case wanted to break; running the game would
    // then say nothing about the fault.
    ASSERT_NE(place.front(), '(') << place;

    const GameRun run = runGame({"--headless", "--frames", "30", "--scene", std::to_string(c.scene),
                                 "--assets", assets.root().string(), "--data-dir", data.string()});
    // 1, not 2: every option here is valid and only the data is at fault.
    EXPECT_EQ(run.code, 1) << run.output;

    // One error, naming the file (relative to the asset folder's parent) and the place in it; the
    // program's last line says what could not start.
    const std::vector<std::string> lines = messages(run.output);
    // Exactly two, so a fault that sets off further errors fails the case; it also makes the
    // indexing below valid.
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    const std::string start = "[error] assets/" + std::string(c.file) + ": " + place;
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0] << "\nexpected start: " << start;
    EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("dropshaft: ", 0), 0u) << lines[1];
    progress.expectUntouched();
}

// Names each case after its fault instead of its position in the table, so adding an entry doesn't
// rename the others.
INSTANTIATE_TEST_SUITE_P(Faults, SceneFaultTest, ::testing::ValuesIn(kSceneFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFaultTest, TheUnbrokenCopyPlays) {
    // The copy itself is sound: the faults above are the only reason those runs fail.
    testsupport::ScratchDir scratch("ds-badscene");
    AssetCopy assets(scratch.path() / "assets");
    // The two scenes that the fault cases start with.
    for (int scene : {0, 1}) {
        const GameRun run =
            runGame({"--headless", "--frames", "30", "--scene", std::to_string(scene), "--assets",
                     assets.root().string(), "--data-dir", (scratch.path() / "data").string()});
        EXPECT_EQ(run.code, 0) << run.output;
        // The exit code alone isn't enough: an error that is logged while the run carries on must
        // fail this test too.
        EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
    }
}

}  // namespace
