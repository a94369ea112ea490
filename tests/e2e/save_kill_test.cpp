// Saves that survive a kill: the program's save stress run (`--stress-saves 0`) writes progress
// through the game's own code in a tight loop and reports every store call on stdout; it is
// killed with SIGKILL at random moments, again and again on the same data folder. After each
// kill the progress file is opened with SQLite itself (on a copy with its journal, as a tool
// would see it): the integrity check passes, and the stored values are exactly those of the
// writes reported done, plus at most the one write that was under way. The next run must read
// the same values back. DS_SAVE_KILLS sets the number of kills (200 by default).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/game_process.h"
#include "e2e/progress_file.h"
#include "game/services/SavedProgress.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using Values = std::map<std::string, int>;

namespace {

// One store call as the stress run reported it.
struct StoreCall {
    long number = 0;
    bool clear = false;
    int value = 0;
    std::string key;
};

// What one run printed before it died.
struct RunLog {
    Values loaded;
    bool ready = false;
    std::vector<StoreCall> begun;
    long lastDone = 0;
    bool finished = false;
    std::vector<std::string> tail;  // the last lines, for failure messages
};

RunLog parseLog(const std::string& text) {
    RunLog log;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof() && !text.empty() && text.back() != '\n') break;  // a torn last line
        log.tail.push_back(line);
        if (log.tail.size() > 6) log.tail.erase(log.tail.begin());
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "loaded") {
            int value = 0;
            words >> value;
            words.get();
            std::string key;
            std::getline(words, key);
            log.loaded[key] = value;
        } else if (word == "ready") {
            log.ready = true;
        } else if (word == "begin") {
            StoreCall call;
            std::string kind;
            words >> call.number >> kind;
            if (kind == "clear") {
                call.clear = true;
            } else {
                words >> call.value;
                words.get();
                std::getline(words, call.key);
            }
            log.begun.push_back(call);
        } else if (word == "done") {
            words >> log.lastDone;
        } else if (word == "finished") {
            log.finished = true;
        }
    }
    return log;
}

void applyCall(Values& values, const StoreCall& call) {
    if (call.clear) {
        values.clear();
    } else {
        values[call.key] = call.value;
    }
}

std::string describe(const Values& values) {
    std::string out = "{";
    for (const auto& [k, v] : values) out += " " + k + "=" + std::to_string(v);
    return out + " }";
}

// A stress run as a child process with its stdout on a pipe.
class StressRun {
public:
    StressRun(const std::string& dataDir, unsigned long long seed, const std::string& errFile) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            dup2(fds[1], STDOUT_FILENO);
            FILE* err = std::fopen(errFile.c_str(), "w");
            if (err) dup2(fileno(err), STDERR_FILENO);
            const std::string seedText = std::to_string(seed);
            execl(DS_APP_PATH, DS_APP_PATH, "--stress-saves", "0", "--data-dir", dataDir.c_str(),
                  "--seed", seedText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~StressRun() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    bool started() const { return pid_ > 0 && fd_ >= 0; }

    // Reads what is there within the wait; false once the pipe has closed.
    bool readFor(std::chrono::microseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        const int ms = static_cast<int>((wait.count() + 999) / 1000);
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n' && out_.compare(lineStart_, 5, "done ") == 0) ++done_;
            if (buf[i] == '\n') lineStart_ = out_.size() + 1;
            out_.push_back(buf[i]);
        }
        return true;
    }

    long doneCount() const { return done_; }

    // SIGKILL, then everything the run had written before it died. The exit status is kept.
    void killAndDrain() {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
        while (readFor(std::chrono::milliseconds(200))) {
        }
    }
    bool diedOfTheKill() const { return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL; }
    const std::string& output() const { return out_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string out_;
    size_t lineStart_ = 0;
    long done_ = 0;
};

struct FileCheck {
    std::string integrity;
    Values values;
    std::string error;
};

// The file as an outside tool sees it: a copy of the database with whatever journal lies beside
// it, opened with SQLite (which rolls a left-over journal back), checked and read.
FileCheck checkWithSqlite(const fs::path& db, const fs::path& scratch) {
    FileCheck check;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const fs::path copy = scratch / db.filename();
    if (!fs::exists(db)) return check;  // no file yet: nothing stored
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::path from = db.string() + suffix;
        if (fs::exists(from)) fs::copy_file(from, copy.string() + suffix);
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        check.error = std::string("open: ") + (h ? sqlite3_errmsg(h) : "no memory");
        sqlite3_close(h);
        return check;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        check.integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    } else {
        check.error = std::string("integrity_check: ") + sqlite3_errmsg(h);
    }
    sqlite3_finalize(st);
    st = nullptr;
    int rc = sqlite3_prepare_v2(h, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            check.values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                sqlite3_column_int(st, 1);
        }
    } else if (std::string(sqlite3_errmsg(h)).find("no such table") == std::string::npos) {
        // A database that was created but never got its table holds nothing yet.
        check.error = std::string("select: ") + sqlite3_errmsg(h);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return check;
}

int killCount() {
    if (const char* env = std::getenv("DS_SAVE_KILLS")) {
        const int n = std::atoi(env);
        if (n > 0) return n;
    }
    return 200;
}

TEST(SaveKill, NoReportedWriteIsLostAndTheFileStaysSound) {
    testsupport::ScratchDir scratch("ds-kill");
    const fs::path data = scratch.path() / "data";
    fs::create_directories(data);
    const fs::path db = data / "progress.db";
    const std::string errFile = scratch.file("stderr.txt");

    const int kills = killCount();
    const unsigned seed = 20261223;
    std::mt19937 rng(seed);
    // What the file holds, as last checked; a new one holds the starting skins.
    Values expected = SavedProgress::freshValues();
    std::set<std::string> keysWritten;
    int clears = 0;
    int killedMidWrite = 0;
    int killedBeforeReady = 0;

    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1) + " of " + std::to_string(kills) +
                     " (seed " + std::to_string(seed) + ")");
        StressRun run(data.string(), 1000 + static_cast<unsigned long long>(round), errFile);
        ASSERT_TRUE(run.started());

        // One kill in eight lands at an arbitrary moment of the start (opening the file after
        // the last kill); the rest after a chosen number of finished writes plus a moment, so
        // many land inside a commit.
        const auto startedAt = std::chrono::steady_clock::now();
        bool alive = true;
        if (rng() % 8 == 0) {
            const auto until = startedAt + std::chrono::microseconds(rng() % 120000);
            while (alive && std::chrono::steady_clock::now() < until) {
                alive = run.readFor(std::chrono::microseconds(500));
            }
        } else {
            const long target = static_cast<long>(rng() % 13);
            while (alive && run.doneCount() < target) {
                alive = run.readFor(std::chrono::milliseconds(20));
                ASSERT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(30))
                    << "the stress run stopped reporting writes";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2500));
        }
        ASSERT_TRUE(alive) << "the stress run ended by itself:\n" << run.output();
        run.killAndDrain();
        ASSERT_TRUE(run.diedOfTheKill()) << run.output();

        const RunLog log = parseLog(run.output());
        std::string lastLines;
        for (const auto& l : log.tail) lastLines += "  " + l + "\n";

        // The run read back exactly what the file held after the previous kill.
        if (log.ready) {
            ASSERT_EQ(log.loaded, expected) << "the game read other values than the file held";
        } else {
            ++killedBeforeReady;
        }

        Values afterDone = expected;
        std::optional<StoreCall> underWay;
        for (const StoreCall& call : log.begun) {
            if (call.number <= log.lastDone) {
                applyCall(afterDone, call);
                if (call.clear)
                    ++clears;
                else
                    keysWritten.insert(call.key);
            } else {
                underWay = call;
            }
        }

        const FileCheck file = checkWithSqlite(db, scratch.path() / "check");
        ASSERT_EQ(file.error, "") << lastLines;
        if (fs::exists(db)) ASSERT_EQ(file.integrity, "ok") << lastLines;
        if (file.values == afterDone) {
            expected = afterDone;
        } else {
            ASSERT_TRUE(underWay.has_value())
                << "the file lost a reported write\n file:     " << describe(file.values)
                << "\n expected: " << describe(afterDone) << "\n last lines:\n"
                << lastLines;
            Values withIt = afterDone;
            applyCall(withIt, *underWay);
            ASSERT_EQ(file.values, withIt)
                << "the file holds neither the reported writes nor those plus the one under way\n"
                << " file:     " << describe(file.values) << "\n expected: " << describe(afterDone)
                << "\n last lines:\n"
                << lastLines;
            expected = withIt;
        }
        if (underWay) ++killedMidWrite;
    }

    // The game itself opens the file that was killed so often, without a warning, and reads it.
    {
        const std::string report = scratch.file("report.json");
        const std::string cmd = std::string(DS_APP_PATH) +
                                " --headless --frames 30 --scene 1 --data-dir " + data.string() +
                                " --report " + report + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ASSERT_EQ(pclose(p), 0) << out;
        EXPECT_EQ(out.find("preferences:"), std::string::npos) << out;
        EXPECT_EQ(readProgress(db), expected);
    }

    // The scenario reached every kind of write, and the kills hit commits, not only the gaps.
    for (const char* key : {"Coin", "ReachedLevel", "selectedBall", "Normal Ball"}) {
        EXPECT_TRUE(keysWritten.count(key)) << key << " was never written";
    }
    const bool upgrade = keysWritten.count("SpeedLevel") || keysWritten.count("MagnetLevel") ||
                         keysWritten.count("DashLevel") || keysWritten.count("ShieldLevel");
    EXPECT_TRUE(upgrade) << "no upgrade level was ever written";
    EXPECT_GT(clears, 0) << "no reset was ever made";
    EXPECT_GT(killedMidWrite, kills / 10) << "too few kills landed inside a store call";
    EXPECT_GT(killedBeforeReady, 0) << "no kill landed in the start";
    std::printf("%d kills: %d inside a store call, %d before the loop started\n", kills,
                killedMidWrite, killedBeforeReady);
}

int twoCopyRounds() {
    if (const char* env = std::getenv("DS_TWO_COPY_KILLS")) {
        const int n = std::atoi(env);
        if (n > 0) return n;
    }
#ifdef DS_SANITIZED_BUILD
    return 40;  // the sanitizer build: each round starts two copies that take a second each
#else
    return 250;
#endif
}

// Two copies of the game on one data folder at once, again and again, each killed at a random
// moment: only one of them may write (the other refuses to start, naming the folder), and the
// file holds every write either of them reported done (plus at most the one under way), so no
// bank of either copy is lost. DS_TWO_COPY_KILLS sets the number of rounds (250 by default, 40
// in the sanitizer build).
TEST(SaveKill, TwoCopiesOnOneFolderLoseNoReportedWrite) {
    testsupport::ScratchDir scratch("ds-kill2");
    const fs::path data = scratch.path() / "data";
    fs::create_directories(data);
    const fs::path db = data / "progress.db";
    const std::string refusal =
        "another copy of the game is using the data folder '" + data.string() + "'";

    const int rounds = twoCopyRounds();
    const unsigned seed = 20261225;
    std::mt19937 rng(seed);
    Values expected = SavedProgress::freshValues();  // a new file holds the starting skins
    int kills = 0, refusals = 0, writers = 0, killedMidWrite = 0;
    std::set<std::string> keysWritten;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1) + " of " + std::to_string(rounds) +
                     " (seed " + std::to_string(seed) + ")");
        const std::string errA = scratch.file("a.txt"), errB = scratch.file("b.txt");
        // The second copy starts at once or a little later, so either may win the folder.
        StressRun a(data.string(), 5000 + static_cast<unsigned long long>(round), errA);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
        StressRun b(data.string(), 9000 + static_cast<unsigned long long>(round), errB);
        ASSERT_TRUE(a.started() && b.started());

        // Kill both after a chosen number of finished writes by whichever writes, plus a moment.
        const long target = static_cast<long>(rng() % 13);
        const auto startedAt = std::chrono::steady_clock::now();
        bool aOpen = true, bOpen = true;
        while ((aOpen || bOpen) && a.doneCount() < target && b.doneCount() < target) {
            if (aOpen) aOpen = a.readFor(std::chrono::milliseconds(5));
            if (bOpen) bOpen = b.readFor(std::chrono::milliseconds(5));
            ASSERT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(30))
                << "neither copy reported writes:\n" << a.output() << "\n---\n" << b.output();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2500));
        for (StressRun* run : {&a, &b}) {
            run->killAndDrain();
            if (run->diedOfTheKill()) ++kills;
        }

        const RunLog logA = parseLog(a.output()), logB = parseLog(b.output());
        const bool aWrote = !logA.begun.empty() || logA.ready, bWrote = !logB.begun.empty() || logB.ready;
        ASSERT_FALSE(aWrote && bWrote) << "both copies used the folder at once";
        // The copy that did not get the folder said so, naming it, and stopped by itself.
        for (const auto& [run, wrote, err] : {std::tuple{&a, aWrote, errA}, std::tuple{&b, bWrote, errB}}) {
            if (wrote || run->diedOfTheKill()) continue;
            EXPECT_NE(e2e::readBytes(err).find(refusal), std::string::npos) << e2e::readBytes(err);
            ++refusals;
        }
        const RunLog& log = aWrote ? logA : logB;
        if (!aWrote && !bWrote) continue;
        ++writers;
        if (log.ready) ASSERT_EQ(log.loaded, expected) << "the game read other values than the file held";

        Values afterDone = expected;
        std::optional<StoreCall> underWay;
        for (const StoreCall& call : log.begun) {
            if (call.number <= log.lastDone) {
                applyCall(afterDone, call);
                if (!call.clear) keysWritten.insert(call.key);
            } else {
                underWay = call;
            }
        }
        const FileCheck file = checkWithSqlite(db, scratch.path() / "check");
        ASSERT_EQ(file.error, "");
        if (fs::exists(db)) ASSERT_EQ(file.integrity, "ok");
        if (file.values == afterDone) {
            expected = afterDone;
        } else {
            ASSERT_TRUE(underWay.has_value()) << "the file lost a reported write\n file:     "
                                              << describe(file.values)
                                              << "\n expected: " << describe(afterDone);
            Values withIt = afterDone;
            applyCall(withIt, *underWay);
            ASSERT_EQ(file.values, withIt) << "the file holds neither the reported writes nor those "
                                              "plus the one under way";
            expected = withIt;
        }
        if (underWay) ++killedMidWrite;
    }

    EXPECT_EQ(readProgress(db), expected);
    EXPECT_TRUE(keysWritten.count("Coin")) << "no bank was ever made";
    EXPECT_GT(refusals, rounds / 2) << "the second copy was seldom refused: did both start?";
    EXPECT_GT(killedMidWrite, rounds / 20) << "too few kills landed inside a store call";
    std::printf("%d rounds, %d kills: %d with a writer, %d refusals, %d inside a store call\n",
                rounds, kills, writers, refusals, killedMidWrite);
}

TEST(SaveKill, ARecoveryCutShortNeverLosesTheBadFile) {
    // The program finds a damaged progress file and moves it aside; a kill at any moment of that
    // (the rename, the fresh store's creation) must leave the damaged bytes either still in
    // place or in exactly one file beside it, and never a half-made store under the name.
    testsupport::ScratchDir scratch("ds-kill-recover");
    const fs::path data = scratch.path() / "data";
    fs::create_directories(data);
    const fs::path db = data / "progress.db";
    auto start = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execl(DS_APP_PATH, DS_APP_PATH, "--headless", "--frames", "5", "--data-dir",
                  data.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    auto movedAside = [&] {
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string().rfind("progress.db.corrupt-", 0) == 0) return true;
        }
        return false;
    };

    // How long the program takes to reach the move on this machine (a sanitizer build is several
    // times slower): the kills below land around that moment.
    std::chrono::microseconds moveAt{0};
    for (int i = 0; i < 3; ++i) {
        e2e::writeBytes(db, "damaged progress, calibration");
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        while (!movedAside() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        moveAt = std::max(moveAt, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - t0));
        waitpid(pid, nullptr, 0);
        ASSERT_TRUE(movedAside()) << "the program never moved the damaged file aside";
        for (const auto& e : fs::directory_iterator(data)) fs::remove_all(e.path());
    }

    std::mt19937 rng(77);
    int movedBeforeTheKill = 0;
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from a damaged file alone. A journal that a kill left beside last
        // round's fresh store would be hot, and SQLite would rightly play it back into the new
        // file under the same name, which is another situation than the one tested here.
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename() != "progress.db") fs::remove_all(e.path());
        }
        std::string garbage = "damaged progress, round " + std::to_string(round) + " ";
        while (garbage.size() < 3000) garbage += static_cast<char>('a' + rng() % 26);
        e2e::writeBytes(db, garbage);

        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        // Anywhere from half the usual time to the move up to twice it.
        const auto span = static_cast<unsigned>(moveAt.count());
        std::this_thread::sleep_for(
            std::chrono::microseconds(span / 2 + rng() % (span * 3 / 2 + 1)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        int copies = 0;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            if (name != "progress.db" && name.rfind("progress.db.corrupt-", 0) != 0) continue;
            if (e2e::readBytes(e.path()) == garbage) ++copies;
            if (name != "progress.db") fs::remove(e.path());  // each round's copy is checked once
        }
        ASSERT_EQ(copies, 1) << "the damaged file must be in exactly one place";
        if (fs::exists(db) && e2e::readBytes(db) != garbage) {
            ++movedBeforeTheKill;
            // Whatever stands under the name now is a sound store.
            const std::string bytes = e2e::readBytes(db);
            ASSERT_GT(bytes.size(), 0u) << "an empty file under the store's name";
            EXPECT_EQ(bytes.rfind("SQLite format 3", 0), 0u);
        }
    }
    EXPECT_GT(movedBeforeTheKill, 0) << "no kill came after the move";
    // The folder still serves the game: a last start on the last damaged file recovers it.
    const e2e::GameRun last =
        e2e::runGame({"--headless", "--frames", "5", "--data-dir", data.string()});
    EXPECT_EQ(last.code, 0) << last.output;
    EXPECT_EQ(readProgress(db).count("Normal Ball"), 1u);
    std::printf("%d rounds: the damaged file was moved aside before %d of the kills\n", rounds,
                movedBeforeTheKill);
}

}  // namespace
