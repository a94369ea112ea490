// A progress file that cannot be used as it is: the real program starts on it headless, plays a
// few hundred frames of the menu and writes its report. A damaged file (cut short, empty,
// garbage) is moved aside byte for byte under a name that says so, with one warning naming it,
// and a fresh store takes the new progress. A file or folder that cannot be written is read and
// left exactly as it was; the game plays with what it read, says at the start that changes last
// for the session, and at the end how many were not saved.
//
// The read-only cases need a user that file modes apply to: run as root, the program is started
// as "nobody".
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/game_process.h"
#include "e2e/progress_file.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::kNobody;
using e2e::readBytes;
using e2e::runGame;
using e2e::writeBytes;

namespace {

constexpr int kFrames = 300;

// A sound store with some progress, grown past a few pages so that cutting it loses pages.
void writeStore(const fs::path& p) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    const char* sql =
        "PRAGMA page_size=1024;"
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
        "INSERT INTO prefs VALUES ('Coin', 4321), ('ReachedLevel', 3), ('SpeedLevel', 2);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
        " INSERT INTO prefs SELECT printf('filler %d', i), i FROM n;";
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

std::vector<std::string> warningsAbout(const std::string& output, const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("[warning]") != std::string::npos &&
            line.find("'" + path + "'") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<fs::path> filesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
}

enum class Outcome {
    MovedAside,    // the bad file kept under a new name, a fresh store holds this run's progress
    KeptAsItIs,    // read (or unreadable) and left untouched; changes lasted for the session only
    CopiedBeside,  // read as far as it could be; a copy of its old bytes kept, then written to
};

// How the case takes access away, beyond the read-only flags.
enum class Access { AsMade, NoPermissions, RootsOwn };

struct BadStore {
    const char* name;
    std::function<void(const fs::path& db)> make;  // makes the file (or not)
    bool readOnlyFile;
    bool readOnlyFolder;
    Outcome outcome;
    const char* says;    // fragment of the warning naming the file
    bool valuesRead;     // the game played with the file's values (Coin 4321)
    bool readableLater;  // once writable again, the game reads the file's values
    Access access = Access::AsMade;
};

void PrintTo(const BadStore& c, std::ostream* os) { *os << c.name; }

void truncated(const fs::path& db) {
    writeStore(db);
    const std::string bytes = readBytes(db);
    writeBytes(db, bytes.substr(0, bytes.size() / 3));
}
void zeroLength(const fs::path& db) { writeBytes(db, ""); }
void garbage(const fs::path& db) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
    writeBytes(db, bytes);
}
void sound(const fs::path& db) { writeStore(db); }
// A sound store with a journal beside it from a write that was under way when its program died:
// the file is only readable once the journal has been played back.
void unfinishedWrite(const fs::path& db) {
    writeStore(db);
    pid_t child = fork();
    if (child == 0) {
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        sqlite3_exec(
            h,
            "PRAGMA cache_size=5; BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO prefs SELECT printf('half-written %d', i), i FROM n;",
            nullptr, nullptr, nullptr);
        _exit(0);  // no commit, no close: the journal stays
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(db.string() + "-journal"));
}
void none(const fs::path&) {}
// A link to a file on a folder that is not there (a drive that is not mounted).
void danglingLink(const fs::path& db) {
    fs::create_symlink(db.parent_path() / "unmounted" / "progress.db", db);
}
// Values that are not whole numbers in int's range, beside the sound ones.
void oddValues(const fs::path& db) {
    writeStore(db);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "UPDATE prefs SET value = 4321.75 WHERE key = 'Coin';"
                           "UPDATE prefs SET value = 99999999999 WHERE key = 'SpeedLevel';"
                           "INSERT INTO prefs VALUES ('MagnetLevel', 'lots'), ('DashLevel', x'00ff1b5b');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
}

const BadStore kCases[] = {
    {"Truncated", truncated, false, false, Outcome::MovedAside, "moved it to", false, false},
    {"ZeroLength", zeroLength, false, false, Outcome::MovedAside, "the file is empty", false,
     false},
    {"Garbage", garbage, false, false, Outcome::MovedAside, "moved it to", false, false},
    {"ReadOnlyFile", sound, true, false, Outcome::KeptAsItIs, "is read-only", true, true},
    {"ReadOnlyTruncatedFile", truncated, true, false, Outcome::MovedAside, "moved it to", false,
     false},
    {"ReadOnlyFileWithUnfinishedWrite", unfinishedWrite, true, false, Outcome::KeptAsItIs,
     "unfinished write", false, true},
    {"ReadOnlyFolder", sound, false, true, Outcome::KeptAsItIs, "is in a read-only folder", true,
     true},
    {"ReadOnlyFolderWithUnfinishedWrite", unfinishedWrite, false, true, Outcome::KeptAsItIs,
     "unfinished write", false, true},
    {"ReadOnlyFolderGarbage", garbage, false, true, Outcome::KeptAsItIs, "nor move it aside", false,
     false},
    {"ReadOnlyFolderNoFile", none, false, true, Outcome::KeptAsItIs, "its folder is read-only",
     false, false},
    // A file this user may not open at all is no sign of damage: left where it is, and the
    // warning says whose it is, its mode and how to give it back.
    {"NoPermissionsAtAll", sound, false, false, Outcome::KeptAsItIs, "mode 000", false, true,
     Access::NoPermissions},
    {"OwnedByRootAfterASudoRun", sound, false, false, Outcome::KeptAsItIs,
     "belongs to root with mode 600", false, true, Access::RootsOwn},
    {"LinkToNowhere", danglingLink, false, false, Outcome::KeptAsItIs, "which is not there", false,
     false},
    {"ValuesThatAreNotWholeNumbers", oddValues, false, false, Outcome::CopiedBeside,
     "not whole numbers", true, true},
};

class StoreRecovery : public ::testing::TestWithParam<BadStore> {};

TEST_P(StoreRecovery, TheGamePlaysAndNothingIsLostSilently) {
    const BadStore& c = GetParam();
    testsupport::ScratchDir scratch("ds-recover");
    const fs::path data = scratch.path() / "data";
    const fs::path out = scratch.path() / "out";
    fs::create_directories(data);
    fs::create_directories(out);
    const fs::path db = data / "progress.db";
    c.make(db);
    const bool wasLink = fs::is_symlink(db);
    const bool hadFile = fs::exists(db);
    const std::string before = hadFile ? readBytes(db) : std::string();
    const fs::path journal = db.string() + "-journal";
    const bool hadJournal = fs::exists(journal);
    const std::string journalBefore = hadJournal ? readBytes(journal) : std::string();

    // The program runs as "nobody" when this runs as root: give it the folders, then take away
    // what the case takes away.
    const bool asNobody = geteuid() == 0;
    if (asNobody) {
        fs::permissions(scratch.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const fs::path& p : {data, out}) ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
        if (hadFile) ASSERT_EQ(chown(db.c_str(), kNobody, kNobody), 0);
        if (hadJournal) ASSERT_EQ(chown(journal.c_str(), kNobody, kNobody), 0);
    }
    if (c.access == Access::RootsOwn) {
        if (!asNobody) GTEST_SKIP() << "a file of root's needs this test to run as root";
        ASSERT_EQ(chown(db.c_str(), 0, 0), 0);
        fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
    }
    if (c.access == Access::NoPermissions) fs::permissions(db, fs::perms::none);
    if (c.readOnlyFile)
        fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (c.readOnlyFolder) {
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    const fs::path report = out / "report.json";
    const GameRun run = runGame({"--headless", "--frames", std::to_string(kFrames), "--data-dir",
                                 data.string(), "--report", report.string()},
                                asNobody);
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    // Give the file back as the warning says: to the player, readable and writable.
    auto giveBack = [&] {
        if (!hadFile || !fs::exists(db)) return;
        if (asNobody) ASSERT_EQ(chown(db.c_str(), kNobody, kNobody), 0);
        fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    };
    giveBack();

    if (asNobody && run.code == 126)
        GTEST_SKIP() << "this system does not let the test run a program as nobody";
    ASSERT_EQ(run.code, 0) << run.output;
    std::ifstream in(report);
    ASSERT_TRUE(in) << run.output;
    const nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_EQ(j["frames"], kFrames);
    EXPECT_EQ(j["sceneIndex"], 0);
    // The menu's workshop stores the skins owned from the start: the game ran and wrote.
    EXPECT_EQ(j["prefs"].value("Normal Ball", 0), 1) << j["prefs"].dump();
    EXPECT_EQ(j["prefs"].value("Coin", 0), c.valuesRead ? 4321 : 0) << j["prefs"].dump();

    const std::vector<std::string> warnings = warningsAbout(run.output, db.string());
    ASSERT_FALSE(warnings.empty()) << run.output;
    EXPECT_NE(warnings.front().find(c.says), std::string::npos) << warnings.front();

    const std::vector<fs::path> aside = filesStartingWith(data, "progress.db.corrupt-");
    EXPECT_EQ(fs::is_symlink(db), wasLink) << "a link stays a link";
    if (c.outcome == Outcome::CopiedBeside) {
        // The values were read as far as they could be (4321.75 as 4321 above), and before the
        // first write over them the file's old bytes were kept, once.
        EXPECT_TRUE(aside.empty());
        const std::vector<fs::path> copies = filesStartingWith(data, "progress.db.unreadable-");
        ASSERT_EQ(copies.size(), 1u) << run.output;
        EXPECT_EQ(readBytes(copies.front()), before) << "the old bytes are kept byte for byte";
        EXPECT_NE(warnings.back().find(copies.front().string()), std::string::npos) << run.output;
        const auto stored = readProgress(db);
        EXPECT_EQ(stored.at("Coin"), 4321);
        EXPECT_EQ(stored.at("SpeedLevel"), 2147483647) << "clamped, not dropped";
        EXPECT_EQ(stored.count("MagnetLevel"), 0u);
        EXPECT_EQ(stored.count("Normal Ball"), 1u);
        // Nothing unreadable is left, so the next start reads the file without a word.
        const GameRun again = runGame({"--headless", "--frames", "5", "--data-dir", data.string()}, asNobody);
        EXPECT_TRUE(warningsAbout(again.output, db.string()).empty()) << again.output;
        EXPECT_EQ(filesStartingWith(data, "progress.db.unreadable-").size(), 1u);
        // Raw bytes of the file never reach the log: the blob's escape byte is written out.
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    } else if (c.outcome == Outcome::MovedAside) {
        EXPECT_EQ(warnings.size(), 1u) << run.output;
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(warnings.front().find(aside.front().string()), std::string::npos)
            << warnings.front();
        EXPECT_EQ(readBytes(aside.front()), before) << "the bad file is kept byte for byte";
        // The fresh store is a sound file holding this run's progress.
        const auto stored = readProgress(db);
        EXPECT_EQ(stored.count("Normal Ball"), 1u);
        EXPECT_EQ(stored.count("Coin"), 0u);
    } else {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(fs::exists(db), hadFile);
        if (hadFile) EXPECT_EQ(readBytes(db), before) << "the file is left exactly as it was";
        EXPECT_EQ(fs::exists(journal), hadJournal);
        if (hadJournal) EXPECT_EQ(readBytes(journal), journalBefore) << "its journal too";
        // The workshop's writes could not be kept: the end of the run says how many.
        ASSERT_GE(warnings.size(), 2u) << run.output;
        EXPECT_NE(warnings.back().find("were not saved"), std::string::npos) << warnings.back();
    }
    EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;

    if (c.readableLater) {
        // Nothing was lost: with write access back, the game reads the file's own values.
        const fs::path again = out / "again.json";
        const GameRun later = runGame({"--headless", "--frames", "5", "--data-dir", data.string(),
                                       "--report", again.string()},
                                      asNobody);
        ASSERT_EQ(later.code, 0) << later.output;
        std::ifstream laterIn(again);
        const nlohmann::json k = nlohmann::json::parse(laterIn);
        EXPECT_EQ(k["prefs"].value("Coin", 0), 4321) << later.output;
        EXPECT_TRUE(warningsAbout(later.output, db.string()).empty()) << later.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StoreRecovery, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Two copies of the game on one data folder would each bank into their own idea of the coins:
// the second refuses to start, naming the folder, and touches nothing. A copy that was killed
// leaves nothing behind that stops the next one.
TEST(DataFolder, ASecondCopyRefusesToStartAndAKilledOneBlocksNothing) {
    testsupport::ScratchDir scratch("ds-twice");
    const fs::path data = scratch.path() / "data";
    fs::create_directories(data);
    const pid_t first = fork();
    if (first == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(DS_APP_PATH, DS_APP_PATH, "--headless", "--frames", "10000000", "--data-dir",
              data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The store exists once the first copy holds the folder.
    for (int i = 0; i < 1000 && !fs::exists(data / "settings.db"); ++i) usleep(10000);
    ASSERT_TRUE(fs::exists(data / "settings.db"));

    const GameRun second = runGame({"--headless", "--frames", "5", "--data-dir", data.string()});
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_NE(second.output.find("another copy of the game is using the data folder '" +
                                 data.string() + "'"),
              std::string::npos)
        << second.output;
    // It stopped before opening either store.
    EXPECT_EQ(second.output.find("preferences:"), std::string::npos) << second.output;

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    const GameRun third = runGame({"--headless", "--frames", "5", "--data-dir", data.string()});
    EXPECT_EQ(third.code, 0) << third.output;
}

}  // namespace
