// The preference store: the contract shared by both stores, durability of the SQLite file,
// recovery from unusable files, and verbatim keys.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;
using eng::MemoryPrefStore;
using eng::PrefStore;
using eng::SqlitePrefStore;
using OpenResult = eng::SqlitePrefStore::OpenResult;

namespace {

using TempDir = testsupport::ScratchDir;

// A file that cannot be opened reads as an empty string, not as a failure, so a test that needs
// real content has to check for it.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in place before a
// store opens the path.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file with SQLite directly, outside the store.
void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // SQLite allocates the message, and the last ASSERT may return early, so the text is copied
    // and both the message and the connection are released before the result is checked.
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Every key and value in the file, read with SQLite itself.
std::map<std::string, long long> rawRows(const std::string& path) {
    std::map<std::string, long long> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is a failure here and is not created by looking at it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        // Closing a null handle does nothing.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The length comes from SQLite, not from a terminator, so a key with a NUL byte inside
            // is read whole.
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            // Read as 64 bits, so a value outside the range of int shows up as it is in the file
            // instead of being narrowed.
            rows[key] = sqlite3_column_int64(stmt, 1);
        }
    }
    // After a failed prepare the statement is null, which finalize accepts. It has to come before
    // the close, because sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// ---- The contract, for both stores ------------------------------------------------------------

struct StoreMaker {
    // Becomes the last part of the test's name, so it may hold only characters that googletest
    // allows there.
    const char* name;
    std::function<std::unique_ptr<PrefStore>(const TempDir&)> make;
};

// Each TEST_P of this suite runs once per StoreMaker, with a new directory and a new store, so no
// test sees the keys of another.
class PrefStoreContract : public ::testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override { store = GetParam().make(dir); }
    // Declared before the store, so the store is destroyed first and is done with its file before
    // the directory object goes.
    TempDir dir;
    std::unique_ptr<PrefStore> store;
};

TEST_P(PrefStoreContract, AbsentKeysReadAsTheirDefault) {
    EXPECT_EQ(store->getInt("Coin", 0), 0);
    EXPECT_EQ(store->getInt("ReachedLevel", 1), 1);
    // A negative default shows that the caller's value comes back, not a fixed 0 or a "not found"
    // number.
    EXPECT_EQ(store->getInt("x", -7), -7);
    EXPECT_FALSE(store->hasKey("Coin"));
    EXPECT_TRUE(store->all().empty());
}

TEST_P(PrefStoreContract, WrittenValuesReadBackAndOverwrite) {
    store->setInt("Coin", 120);
    // The two ends of the int range have to come back exactly, with no clipping or change of sign
    // on the way.
    store->setInt("min", INT_MIN);
    store->setInt("max", INT_MAX);
    store->setInt("zero", 0);
    EXPECT_EQ(store->getInt("Coin", 0), 120);
    EXPECT_EQ(store->getInt("min", 0), INT_MIN);
    EXPECT_EQ(store->getInt("max", 0), INT_MAX);
    EXPECT_EQ(store->getInt("zero", 5), 0) << "a stored 0 is not the same as absent";
    EXPECT_TRUE(store->hasKey("zero"));

    store->setInt("Coin", 7);
    EXPECT_EQ(store->getInt("Coin", 0), 7);
    // Coin is listed once, with 7: the second write replaced the 120 and added no second entry.
    EXPECT_EQ(store->all(),
              (std::map<std::string, int>{{"Coin", 7}, {"max", INT_MAX}, {"min", INT_MIN},
                                          {"zero", 0}}));
}

TEST_P(PrefStoreContract, DeleteAllRemovesEveryKey) {
    store->setInt("Coin", 50);
    store->setInt("Normal Ball", 1);
    store->deleteAll();
    EXPECT_FALSE(store->hasKey("Coin"));
    EXPECT_EQ(store->getInt("Coin", 3), 3);
    EXPECT_TRUE(store->all().empty());
    store->setInt("Coin", 9);
    EXPECT_EQ(store->getInt("Coin", 0), 9) << "the store keeps working after a reset";
}

// Only the SQLite maker uses the directory; the memory store ignores it. The last lambda names the
// runs, as in Stores/PrefStoreContract.DeleteAllRemovesEveryKey/Sqlite.
INSTANTIATE_TEST_SUITE_P(
    Stores, PrefStoreContract,
    ::testing::Values(
        StoreMaker{"Memory", [](const TempDir&) { return std::make_unique<MemoryPrefStore>(); }},
        StoreMaker{"Sqlite",
                   [](const TempDir& d) {
                       return std::make_unique<SqlitePrefStore>(d.file("prefs.db"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The SQLite file --------------------------------------------------------------------------

TEST(SqlitePrefStore, ValuesAndResetsSurviveReopening) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    {
        // The inner blocks end each store before the next one opens the path, so what the next one
        // reads can only have come from the file.
        SqlitePrefStore store(path);
        EXPECT_EQ(store.openResult(), OpenResult::Created);
        EXPECT_TRUE(store.isPersistent());
        store.setInt("Coin", 300);
        store.setInt("ReachedLevel", 4);
        // A second write to the same key: the file has to keep the later value, 310, not 300.
        store.setInt("Coin", 310);
    }
    {
        SqlitePrefStore store(path);
        EXPECT_EQ(store.openResult(), OpenResult::Opened);
        EXPECT_EQ(store.all(), (std::map<std::string, int>{{"Coin", 310}, {"ReachedLevel", 4}}));
        // The final check finds selectedBall alone, so the reset itself reached the file. Had it
        // cleared only memory, Coin and ReachedLevel would be back after reopening.
        store.deleteAll();
        store.setInt("selectedBall", 2);
    }
    SqlitePrefStore store(path);
    EXPECT_EQ(store.all(), (std::map<std::string, int>{{"selectedBall", 2}}));
}

TEST(SqlitePrefStore, AFileMadeNewHoldsItsFreshValuesAndAnExistingOneIsLeftAsItIs) {
    // Starting values handed to the constructor. They go into a file that had to be made, whether
    // nothing was there or garbage was moved away. They are not merged into a store that opens
    // normally, so the "a store" case keeps just Coin 3.
    const std::map<std::string, int> fresh = {{"Angel Ball", 1}, {"Normal Ball", 1}};
    struct Case {
        const char* before;  // what is at the store's name
        OpenResult result;
        std::map<std::string, long long> rows;
    };
    const Case cases[] = {
        {"nothing", OpenResult::Created, {{"Angel Ball", 1}, {"Normal Ball", 1}}},
        {"a store", OpenResult::Opened, {{"Coin", 3}}},
        {"garbage", OpenResult::Recovered, {{"Angel Ball", 1}, {"Normal Ball", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        TempDir dir;
        const std::string path = dir.file("prefs.db");
        if (std::string(c.before) == "a store") {
            // The temporary store is destroyed at the end of this statement, so the file is
            // complete and closed before the store under test opens it.
            SqlitePrefStore(path).setInt("Coin", 3);
        } else if (std::string(c.before) == "garbage") {
            // 4096 equal bytes cannot start with the header SQLite requires, so this file is not a
            // database.
            std::ofstream(path, std::ios::binary) << std::string(4096, '\x5a');
        }
        LogCapture log;
        SqlitePrefStore store(path, fresh);
        EXPECT_EQ(store.openResult(), c.result);
        // Read while the store is still open: the fresh values have to be in the file already, not
        // just in memory.
        EXPECT_EQ(rawRows(path), c.rows);
        // The raw rows hold 64-bit values and all() returns int, so the expected map is converted
        // before comparing.
        std::map<std::string, int> read(c.rows.begin(), c.rows.end());
        EXPECT_EQ(store.all(), read);
        EXPECT_FALSE(fs::exists(path + "-journal"));
    }
}

// Googletest applies the instantiation above to this test too, although it is defined later. Coin
// goes from 5 to 6 within the group, so setInts overwrites as setInt does, and an empty group
// leaves the three keys alone.
TEST_P(PrefStoreContract, ValuesWrittenTogetherReadBackLikeSingleWrites) {
    store->setInt("Coin", 5);
    store->setInts({{"Normal Ball", 1}, {"Coin", 6}, {"Devil Ball", 1}});
    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"Coin", 6}, {"Devil Ball", 1}, {"Normal Ball", 1}}));
    store->setInts({});
    EXPECT_EQ(store->all().size(), 3u);
}

TEST(SqlitePrefStore, ValuesWrittenTogetherAreInTheFileAtOnceAndSurviveReopening) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    {
        SqlitePrefStore store(path);
        store.setInts({{"Normal Ball", 1}, {"Angel Ball", 1}});
        // The store is still open here, so the group was committed by the time setInts returned
        // and did not wait for the close.
        EXPECT_EQ(rawRows(path), (std::map<std::string, long long>{{"Angel Ball", 1}, {"Normal Ball", 1}}));
        EXPECT_FALSE(fs::exists(path + "-journal"));
    }
    SqlitePrefStore store(path);
    EXPECT_EQ(store.all(), (std::map<std::string, int>{{"Angel Ball", 1}, {"Normal Ball", 1}}));
}

TEST(SqlitePrefStore, WritesAreInTheMainFileAtOnce) {
    // Another reader of the file (the end-to-end tests, the sqlite3 tool) sees each write as
    // soon as setInt returns, while the store is still open.
    TempDir dir;
    std::string path = dir.file("prefs.db");
    SqlitePrefStore store(path);
    store.setInt("Coin", 42);
    EXPECT_EQ(rawRows(path), (std::map<std::string, long long>{{"Coin", 42}}));
    store.deleteAll();
    EXPECT_TRUE(rawRows(path).empty());
    // In write-ahead mode new values could sit in the -wal file, and someone copying or reading
    // prefs.db alone would miss them. A -journal file left behind would mean a transaction that
    // was not finished.
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

TEST(SqlitePrefStore, AWriteSurvivesTheProcessExitingWithoutClosing) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SqlitePrefStore(path);  // never destroyed: no close, no flush
        store->setInt("Coin", 777);
        store->setInt("ReachedLevel", 12);
        // _exit skips destructors and exit handlers, so nothing gets a late chance to write, and
        // the child does not run on into the parent's remaining tests.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed would fail here, before the contents of the file are judged.
    ASSERT_TRUE(WIFEXITED(status));

    SqlitePrefStore store(path);
    EXPECT_EQ(store.openResult(), OpenResult::Opened);
    EXPECT_EQ(store.all(), (std::map<std::string, int>{{"Coin", 777}, {"ReachedLevel", 12}}));
}

TEST(SqlitePrefStore, AKilledWriterLosesNoAcknowledgedWriteAndLeavesAUsableFile) {
    // The child writes a rising counter and reports each value after setInt returned; it is
    // killed at an arbitrary moment, maybe in the middle of a commit.
    TempDir dir;
    std::string path = dir.file("prefs.db");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each process closes the pipe end it does not use.
        close(pipeFds[0]);
        auto* store = new SqlitePrefStore(path);
        for (int i = 1;; ++i) {
            store->setInt("counter", i);
            store->setInt("counter copy", i);
            // The number is sent only once both setInt calls have returned, so a number the parent
            // has read stands for two finished writes. The loop has no end of its own: the child
            // stops when it is killed or when the pipe breaks.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) {
                _exit(1);
            }
        }
    }
    // Without this the parent would itself keep the write end open, and read would block for good
    // if the child died early instead of reporting the end of the pipe.
    close(pipeFds[1]);
    int acknowledged = 0;
    int value = 0;
    while (acknowledged < 25 && read(pipeFds[0], &value, sizeof value) == sizeof value) {
        acknowledged = value;
    }
    // The kill and the wait come before the checks on the outcome, since a failed ASSERT returns
    // at once and would leave the child writing on.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeFds[0]);
    // The child has to have died from the signal. Had it left by itself, the test would not have
    // interrupted a running writer.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(acknowledged, 25);

    LogCapture log;
    SqlitePrefStore store(path);
    // Whatever the kill cut short has to be settled quietly: the file opens as a normal store,
    // with no recovery and no warning.
    EXPECT_EQ(store.openResult(), OpenResult::Opened);
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    // The default of -1 makes a missing counter fail the comparison with the acknowledged value.
    int counter = store.getInt("counter", -1);
    int copy = store.getInt("counter copy", -1);
    // The child runs on while the parent reads, so the file may well be ahead of the 25
    // acknowledged. Being behind would mean a lost write.
    EXPECT_GE(counter, acknowledged);
    // The two keys are separate writes, counter first. A kill between them leaves, say, counter 31
    // and copy 30; a copy that is ahead, or two behind, would mean writes were lost or reordered.
    EXPECT_TRUE(copy == counter || copy == counter - 1) << counter << " vs " << copy;
}

struct UnusableFile {
    const char* name;
    // Puts the unusable file at the given path before the store is opened there.
    std::function<void(const std::string& path)> make;
};

class SqlitePrefStoreRecovery : public ::testing::TestWithParam<UnusableFile> {};

TEST_P(SqlitePrefStoreRecovery, TheFileIsMovedAsideUntouchedAndAFreshStoreWorks) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    GetParam().make(path);
    std::string original = readBytes(path);
    // An empty original would make the later byte comparison prove little, and it also catches a
    // maker that wrote nothing.
    ASSERT_FALSE(original.empty());

    LogCapture log;
    std::string asidePath;
    {
        SqlitePrefStore store(path);
        EXPECT_EQ(store.openResult(), OpenResult::Recovered);
        EXPECT_TRUE(store.isPersistent());
        asidePath = store.movedAsidePath();
        EXPECT_TRUE(store.all().empty());
        store.setInt("Coin", 5);
    }
    EXPECT_TRUE(log.contains("moved it to", LogLevel::Warning));
    EXPECT_TRUE(log.contains(path, LogLevel::Warning));

    ASSERT_FALSE(asidePath.empty());
    // rfind with position 0 matches only at the start, so this is a prefix test: the file stays in
    // the same folder under its old name plus a suffix.
    EXPECT_EQ(asidePath.rfind(path + ".corrupt-", 0), 0u) << asidePath;
    EXPECT_EQ(readBytes(asidePath), original) << "the unreadable file is kept byte for byte";

    // The second start finds an ordinary store with the value written after the recovery, so the
    // recovery happens once and not at each start.
    SqlitePrefStore reopened(path);
    EXPECT_EQ(reopened.openResult(), OpenResult::Opened);
    EXPECT_EQ(reopened.getInt("Coin", 0), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqlitePrefStoreRecovery,
    ::testing::Values(
        UnusableFile{"Garbage",
                     [](const std::string& p) {
                         std::string bytes;
                         // Gives the same bytes on each run: 0, 138, 25, 163 and so on. The
                         // largest product, 2999 * 7919, still fits in an int.
                         for (int i = 0; i < 3000; ++i) {
                             bytes += static_cast<char>((i * 7919) % 251);
                         }
                         writeBytes(p, bytes);
                     }},
        UnusableFile{"TextFile",
                     [](const std::string& p) { writeBytes(p, "{\"Coin\": 12}\n"); }},
        UnusableFile{"ForeignDatabase",
                     [](const std::string& p) {
                         // A healthy SQLite file that has no prefs table.
                         rawExec(p, "CREATE TABLE scores (name TEXT, points INTEGER);"
                                    "INSERT INTO scores VALUES ('a', 1);");
                     }},
        UnusableFile{"WrongColumns",
                     [](const std::string& p) {
                         // The table has the right name but neither of the columns key and value,
                         // so looking for the name alone would not be enough.
                         rawExec(p, "CREATE TABLE prefs (name TEXT, amount REAL);");
                     }},
        UnusableFile{"TruncatedDatabase",
                     [](const std::string& p) {
                         // The page size has to be set before the first table is made. 2000 rows
                         // then fill many pages of 1024 bytes, so there is something to cut off.
                         rawExec(p, "PRAGMA page_size=1024; CREATE TABLE prefs (key TEXT PRIMARY "
                                    "KEY NOT NULL, value INTEGER NOT NULL);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 2000) INSERT INTO prefs SELECT "
                                    "printf('key %d', i), i FROM n;");
                         std::string bytes = readBytes(p);
                         // The first half keeps the valid header and the table definition, while
                         // later pages that they refer to are gone.
                         writeBytes(p, bytes.substr(0, bytes.size() / 2));
                     }},
        UnusableFile{"DamagedPages",
                     [](const std::string& p) {
                         rawExec(p, "PRAGMA page_size=1024; CREATE TABLE prefs (key TEXT PRIMARY "
                                    "KEY NOT NULL, value INTEGER NOT NULL);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < 2000) INSERT INTO prefs SELECT "
                                    "printf('key %d', i), i FROM n;");
                         std::string bytes = readBytes(p);
                         // Overwrites nine whole pages, the fourth to the twelfth. The header and
                         // the first three pages stay intact, so the file still looks like a
                         // database from its start.
                         for (size_t at = 3 * 1024; at < 12 * 1024; ++at) {
                             bytes[at] = static_cast<char>(0xA5);
                         }
                         writeBytes(p, bytes);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefStore, NoStaleJournalIsLeftBesideTheFreshStore) {
    // A rollback journal left over from the unusable file must not be played into the new one.
    TempDir dir;
    std::string path = dir.file("prefs.db");
    writeBytes(path, std::string(2048, 'x'));
    // Has to be there before the store opens, because SQLite looks for a journal under the name of
    // the database it opens.
    writeBytes(path + "-journal", "journal bytes");

    LogCapture log;
    SqlitePrefStore store(path);
    ASSERT_EQ(store.openResult(), OpenResult::Recovered);
    EXPECT_FALSE(fs::exists(path + "-journal"));
    store.setInt("Coin", 1);
    EXPECT_EQ(rawRows(path), (std::map<std::string, long long>{{"Coin", 1}}));
    // A second store on the same path reads the value while the first is still open.
    EXPECT_EQ(SqlitePrefStore(path).getInt("Coin", 0), 1);
}

TEST(SqlitePrefStore, RecoveringTwiceTheSameSecondKeepsBothFiles) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    LogCapture log;
    std::string first;
    std::string second;
    writeBytes(path, std::string(2048, '1'));
    // The temporary store moves the bad file aside, gives its new name and closes, all in this
    // statement. It leaves a fresh store at the path, which the next writeBytes turns into a
    // second unusable file.
    first = SqlitePrefStore(path).movedAsidePath();
    writeBytes(path, std::string(2048, '2'));
    second = SqlitePrefStore(path).movedAsidePath();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Both recoveries can fall within one second, so a name made from the time alone would not do:
    // the second move could replace the first file. The different fill bytes show which file ended
    // up where.
    EXPECT_NE(first, second);
    EXPECT_EQ(readBytes(first), std::string(2048, '1'));
    EXPECT_EQ(readBytes(second), std::string(2048, '2'));
}

TEST(SqlitePrefStore, ValuesThatAreNotWholeNumbersAreKeptAsFarAsTheyCanBe) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    rawExec(path,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
            "INSERT INTO prefs VALUES ('Coin', 40), ('Name', 'abc'), ('Big', 1099511627776),"
            " ('Low', -1099511627776), ('Half', 2.5), ('Minus', -7.9), ('Huge', 1e300),"
            " ('Digits', ' 12 '), ('Blob', x'0102'), ('Inf', 9e999);");
    // Taken before the store opens, to compare with the file after reading and with the copy made
    // later.
    const std::string before = readBytes(path);
    LogCapture log;
    SqlitePrefStore store(path);
    EXPECT_EQ(store.openResult(), OpenResult::Opened);
    // Fractions are cut towards zero: 2.5 gives 2 and -7.9 gives -7, not -8. Finite numbers beyond
    // int stop at its nearest end, so 1099511627776 and 1e300 both give INT_MAX. The text 'abc',
    // the blob and the infinite value give no number at all, and their keys are absent.
    EXPECT_EQ(store.all(), (std::map<std::string, int>{{"Coin", 40},
                                                      {"Big", INT_MAX},
                                                      {"Low", INT_MIN},
                                                      {"Half", 2},
                                                      {"Minus", -7},
                                                      {"Huge", INT_MAX},
                                                      {"Digits", 12}}));
    EXPECT_TRUE(log.contains("'Name'", LogLevel::Warning));
    // Reading alone writes nothing and copies nothing.
    EXPECT_EQ(readBytes(path), before);
    // The single entry is prefs.db itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // The first write is what triggers the copy; the second shows that no further copy is made.
    store.setInt("Big", 3);
    store.setInt("Coin", 41);
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("prefs.db.unreadable-", 0) == 0) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u) << "one copy, before the first write";
    EXPECT_EQ(readBytes(copies.front().string()), before);
    // The file now holds what the game read: nothing in it is unreadable any more.
    std::map<std::string, long long> raw = rawRows(path);
    // The first write also stored the converted values of keys it did not touch, such as Low and
    // Half. Name, Blob and Inf are gone from this file and remain only in the copy.
    EXPECT_EQ(raw, (std::map<std::string, long long>{{"Coin", 41},
                                                     {"Big", 3},
                                                     {"Low", INT_MIN},
                                                     {"Half", 2},
                                                     {"Minus", -7},
                                                     {"Huge", INT_MAX},
                                                     {"Digits", 12}}));
    LogCapture again;
    SqlitePrefStore reopened(path);
    EXPECT_FALSE(again.contains("not whole numbers", LogLevel::Warning));
}

// The store's file is taken away while the game runs (a cleaner, the player, another program):
// the next write makes it again from the session's values, says so, and loses nothing.
struct GoneFile {
    const char* name;
    // Runs while the store is open. The directory lets a case prepare a replacement outside the
    // store's own folder.
    std::function<void(const TempDir&, const std::string& path)> takeAway;
    const char* says;
    // The bytes expected in the prefs.db.replaced- files; only the case that puts another file in
    // place sets it.
    const char* keptBeside = "";
};

// Googletest finds this by argument type and prints the name when it shows the parameter, instead
// of the raw bytes of the struct.
void PrintTo(const GoneFile& c, std::ostream* os) { *os << c.name; }

class SqlitePrefStoreGoneFile : public ::testing::TestWithParam<GoneFile> {};

TEST_P(SqlitePrefStoreGoneFile, TheNextWriteMakesItAgainFromMemory) {
    TempDir dir;
    // The store gets a folder of its own, so FolderDeleted can remove the whole folder and leave
    // the test's directory standing.
    const std::string folder = dir.file("data");
    fs::create_directories(folder);
    const std::string path = folder + "/prefs.db";
    LogCapture log;
    SqlitePrefStore store(path);
    store.setInt("Coin", 500);
    store.setInt("ReachedLevel", 7);
    GetParam().takeAway(dir, path);
    store.setInt("Coin", 624);
    EXPECT_TRUE(log.contains(GetParam().says, LogLevel::Warning));
    // Only Coin was written after the loss. ReachedLevel 7 can therefore come only from the values
    // the open store held in memory.
    EXPECT_EQ(rawRows(path), (std::map<std::string, long long>{{"Coin", 624}, {"ReachedLevel", 7}}));
    // One more write shows that the store now works on the new file, which a second store then
    // reads from the path.
    store.setInt("SpeedLevel", 2);
    EXPECT_EQ(SqlitePrefStore(path).all(),
              (std::map<std::string, int>{{"Coin", 624}, {"ReachedLevel", 7}, {"SpeedLevel", 2}}));
    // A file someone put in its place is not written over: it is kept beside it.
    std::string others;
    // The contents of the matching files are joined, so an unexpected extra one with anything in
    // it would also fail the comparison.
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path().filename().string().rfind("prefs.db.replaced-", 0) == 0) others += readBytes(e.path());
    EXPECT_EQ(others, GetParam().keptBeside);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SqlitePrefStoreGoneFile,
    ::testing::Values(
        GoneFile{"Deleted", [](const TempDir&, const std::string& p) { fs::remove(p); }, "was deleted"},
        GoneFile{"FolderDeleted",
                 [](const TempDir&, const std::string& p) { fs::remove_all(fs::path(p).parent_path()); },
                 "was deleted"},
        GoneFile{"ReplacedByAnotherFile",
                 [](const TempDir& d, const std::string& p) {
                     // The rename puts a different file under the store's name in one step. The
                     // path still exists afterwards, so checking for existence alone would not
                     // notice the change.
                     writeBytes(d.file("other"), "someone else's");
                     fs::rename(d.file("other"), p);
                 },
                 "was replaced", "someone else's"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePrefStore, KeysAreStoredVerbatim) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    // Keys with quotes, SQL text, parameter marks, a wildcard, outer spaces, UTF-8 and no
    // characters at all. The one with a NUL inside is built with its length, 3 + 1 + 6 = 10, since
    // a plain literal would end at the NUL.
    const std::map<std::string, int> values = {
        {"it's", 1},
        {"x\"; DROP TABLE prefs; --", 2},
        {"Robert'); DELETE FROM prefs; --", 3},
        {"?1 ?2 :name @a $b", 4},
        {"", 5},
        {"  padded  ", 6},
        {"K\xC3\xB6nig \xE2\x99\x94", 7},
        {std::string("nul\0inside", 10), 8},
        {"100%_like", 9},
    };
    {
        SqlitePrefStore store(path);
        for (const auto& [key, value] : values) {
            store.setInt(key, value);
        }
        // Writing a quoted key again has to find its existing row, so there are still nine rows at
        // the end.
        store.setInt("it's", 10);
    }
    std::map<std::string, int> expected = values;
    expected["it's"] = 10;

    SqlitePrefStore store(path);
    EXPECT_EQ(store.all(), expected);
    std::map<std::string, long long> raw = rawRows(path);
    // Comes before the loop because raw[key] adds a missing key with the value 0. The equal size
    // shows that there are no extra rows either.
    ASSERT_EQ(raw.size(), expected.size());
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(raw[key], value) << "key [" << key << "]";
    }
}

TEST(SqlitePrefStore, AFileThatCannotBeCreatedFallsBackToMemory) {
    TempDir dir;
    std::string notAFolder = dir.file("plain");
    writeBytes(notAFolder, "not a folder");
    LogCapture log;
    // A path below a plain file cannot be created whatever the permissions are, so the failure
    // does not depend on who runs the test.
    SqlitePrefStore store(notAFolder + "/prefs.db");
    EXPECT_EQ(store.openResult(), OpenResult::MemoryFallback);
    EXPECT_FALSE(store.isPersistent());
    EXPECT_TRUE(log.contains("this session only", LogLevel::Warning));
    store.setInt("Coin", 8);
    EXPECT_EQ(store.getInt("Coin", 0), 8);
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("Coin"));
    // The file that blocks the path is not moved aside or changed to make room.
    EXPECT_EQ(readBytes(notAFolder), "not a folder");
}

TEST(SqlitePrefStore, AFolderInTheWayIsLeftAlone) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    fs::create_directory(path);
    // Gives the folder some content, so the test would notice if it were emptied or replaced.
    writeBytes(path + "/keep", "keep");
    LogCapture log;
    SqlitePrefStore store(path);
    EXPECT_EQ(store.openResult(), OpenResult::MemoryFallback);
    EXPECT_TRUE(log.contains("not a regular file", LogLevel::Warning));
    EXPECT_EQ(readBytes(path + "/keep"), "keep");
    // Unlike a damaged file, a folder is not moved aside, so no such path is reported.
    EXPECT_TRUE(store.movedAsidePath().empty());
}

TEST(SqlitePrefStore, AFileLockedByAnotherProgramIsNotTreatedAsCorrupt) {
    TempDir dir;
    std::string path = dir.file("prefs.db");
    { SqlitePrefStore(path).setInt("Coin", 64); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Takes the lock at once, without waiting for a first write, and holds it until the COMMIT
    // below, so the store meets a healthy file that it cannot use.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        SqlitePrefStore store(path);
        EXPECT_EQ(store.openResult(), OpenResult::MemoryFallback);
        EXPECT_TRUE(store.movedAsidePath().empty());
        EXPECT_TRUE(log.contains("this session only", LogLevel::Warning));
    }
    // Nothing was changed in the transaction; this only releases the lock.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    SqlitePrefStore store(path);
    EXPECT_EQ(store.openResult(), OpenResult::Opened);
    // The old value is still there, so the session in memory neither replaced nor emptied the
    // locked file.
    EXPECT_EQ(store.getInt("Coin", 0), 64);
}

}  // namespace
