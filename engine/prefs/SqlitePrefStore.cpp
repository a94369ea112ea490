#include "engine/prefs/SqlitePrefStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PathOps.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Journal mode: DELETE, not WAL. With DELETE every commit lands in the main file before it
// returns, so the store at rest is exactly one file: it can be copied, inspected with the sqlite3
// tool or moved aside as a whole. WAL would keep recent commits in a side file until a
// checkpoint and needs shared memory next to the database, which some sandboxed or network
// folders refuse. Its gains (concurrent readers, cheaper commits) buy nothing for one process
// writing a handful of values per level. synchronous=FULL makes each commit survive a crash of
// the process and of the machine.
constexpr const char* kPragmas = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";
constexpr int kBusyTimeoutMs = 2000;

// Side files SQLite may keep next to a database; they belong to it and move with it. (SQLite
// itself deletes a journal it finds invalid while reading, so usually none is left.)
constexpr const char* kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

void warn(const std::string& message) { logWarning("preferences: " + message); }

// Text from the file (a key, a value, SQLite's report on a damaged schema) as it goes into a
// message: bytes outside printable ASCII written as \xNN, and cut to a readable length.
std::string printable(std::string_view text, size_t limit = 80) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (out.size() >= limit) {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string userName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

// A file this user may not open: what stops it, and how the player can fix it.
std::string cannotOpenMessage(const std::string& path, int error) {
    struct stat st {};
    std::string text = "cannot open '" + path + "': " + std::strerror(error);
    if (::stat(path.c_str(), &st) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        text += " (it belongs to " + userName(st.st_uid) + " with mode " + mode +
                ", and the game runs as " + userName(::geteuid()) + ")";
    }
    text += "; it is left as it is and progress lasts for this session only. To play with it "
            "again, give it back to this user: chown " + userName(::geteuid()) + " '" + path +
            "' (as root) and chmod u+rw '" + path + "'";
    return text;
}

std::string errorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    text += " (code " + std::to_string(rc) + ")";
    if (rc == SQLITE_READONLY_ROLLBACK) {
        text += ": a journal beside it holds an unfinished write, and playing it back needs "
                "write access to the file and its folder";
    }
    return text;
}

// Busy, locked, read-only and out-of-memory say nothing about the file's contents: never move
// it aside for those. (A read-only file with a journal left by a killed write cannot be read
// until the journal is played back; with write access it will be, and nothing is lost.)
bool isTransient(int rc) {
    int primary = rc & 0xff;
    // Cannot-open, permission and I/O errors are about access to the file or the disk, not
    // about what the file holds.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH || primary == SQLITE_IOERR;
}

// Runs one statement that takes no parameters and returns its first column's text of the first
// row (or empty). Returns the SQLite result code.
int queryText(sqlite3* db, const char* sql, std::string& firstRow) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        firstRow = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        firstRow.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Binds and steps `upsert` once for each (key, value) of `values`, stopping at the first failure;
// the caller holds the transaction. Returns SQLITE_OK or the failing step's code.
template <class Pairs>
int upsertEach(sqlite3_stmt* upsert, const Pairs& values) {
    int rc = SQLITE_OK;
    for (auto it = values.begin(); rc == SQLITE_OK && it != values.end(); ++it) {
        sqlite3_reset(upsert);
        sqlite3_bind_text(upsert, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, it->second);
        rc = sqlite3_step(upsert);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }
    return rc;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// The folder a file path lies in ("." for a bare name).
std::string folderOf(const std::string& path) {
    std::string folder = path::parentOf(path);
    return folder.empty() ? std::string(".") : folder;
}

// Anything under the name, a link that points nowhere too.
bool exists(const std::string& path) { return path::kindOf(path, false) != path::Kind::Missing; }

// A name for a copy beside path that is not taken yet: "<path><tag><time>[-n]".
std::string freeName(const std::string& path, const char* tag) {
    const std::string base = path + tag + timestamp();
    std::string target = base;
    for (int n = 2; exists(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

// Whole numbers in text ("12", " -3 "), wider than int so that a too-large one can be clamped.
bool parseWhole(std::string_view text, long long& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

int clampToInt(long long v) {
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

std::string columnString(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int bytes = sqlite3_column_bytes(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
}

}  // namespace

const char* toString(SqlitePrefStore::OpenResult result) {
    switch (result) {
        case SqlitePrefStore::OpenResult::Opened: return "opened";
        case SqlitePrefStore::OpenResult::Created: return "created";
        case SqlitePrefStore::OpenResult::Recovered: return "recovered";
        case SqlitePrefStore::OpenResult::ReadOnly: return "read-only";
        case SqlitePrefStore::OpenResult::MemoryFallback: return "memory";
    }
    return "unknown";
}

namespace {
// Our files hold a few pages each. SQLite's page cache otherwise starts every connection with a
// block of 20 pages (87 KB, all of it written at once): made one page at a time as used, two
// stores keep a tenth of that. A setting of the library, so it counts only if it comes before
// SQLite's first use in the process; later it is refused, and nothing else changes.
void setUpLibraryOnce() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)done;
}
}  // namespace

SqlitePrefStore::SqlitePrefStore(std::string path, std::map<std::string, int> freshValues)
    : path_(std::move(path)), freshValues_(std::move(freshValues)) {
    setUpLibraryOnce();
    open();
}

SqlitePrefStore::~SqlitePrefStore() {
    close();
    if (unsavedChanges_ > 0) {
        // The warning at the start said so; say it again at the end, with the count.
        warn(std::to_string(unsavedChanges_) + " change(s) of this session were not saved to '" +
             path_ + "'");
    }
}

void SqlitePrefStore::open() {
    std::error_code ec;
    if (path::kindOf(path_, false) == path::Kind::Link) {
        // A link is followed, but never replaced by a file of our own: a link that points
        // nowhere (a folder that is not mounted, a file that was moved) is left for the player.
        const std::string target = fs::read_symlink(path_, ec).string();
        if (!path::exists(path_)) {
            warn("'" + path_ + "' is a link to '" + printable(target, 200) +
                 "', which is not there; the link is left alone and progress lasts for this "
                 "session only (restore what it points to, or remove the link)");
            openResult_ = OpenResult::MemoryFallback;
            return;
        }
        logInfo("preferences: '" + path_ + "' is a link; using '" + printable(target, 200) + "'");
    }
    const path::Kind kind = path::kindOf(path_);
    bool existed = kind != path::Kind::Missing;
    if (existed && kind != path::Kind::File) {
        warn("'" + path_ + "' is not a regular file; it is left alone and preferences last for "
             "this session only");
        openResult_ = OpenResult::MemoryFallback;
        return;
    }
    if (existed) {
        // A file this user may not even read is no sign of damage (a run as root left it
        // behind, or its mode was changed): never move it aside, say what to do.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            warn(cannotOpenMessage(path_, errno));
            openResult_ = OpenResult::MemoryFallback;
            return;
        }
        if (fd >= 0) ::close(fd);
    }
    const bool folderWritable = isFolderWritable();

    std::string problem;
    Failure failure = Failure::None;
    if (!existed) {
        if (!folderWritable) {
            warn("cannot create '" + path_ + "': its folder is read-only; preferences last for "
                 "this session only");
            openResult_ = OpenResult::MemoryFallback;
            return;
        }
        failure = createFresh(problem, &freshValues_);
        if (failure != Failure::None) {
            warn("cannot create '" + path_ + "': " + problem +
                 "; preferences last for this session only");
            openResult_ = OpenResult::MemoryFallback;
            return;
        }
    }
    if (existed && path::fileSize(path_, ec) == 0 && !ec) {
        // SQLite would take an empty file for an empty store; but the game never leaves one
        // (see createFresh), so something cut this file short: keep it and say so.
        problem = "the file is empty";
        failure = Failure::Unusable;
    } else {
        failure = tryOpen(problem, !folderWritable);
    }
    if (failure == Failure::None) {
        if (!db_) {
            openResult_ = OpenResult::ReadOnly;
        } else {
            openResult_ = existed ? OpenResult::Opened : OpenResult::Created;
            rememberFile();
        }
        return;
    }
    if (failure == Failure::Transient || !exists(path_)) {
        // The file is busy (another copy of the game?) or vanished while it was opened.
        warn("cannot use '" + path_ + "': " + problem + "; preferences last for this session only");
        openResult_ = OpenResult::MemoryFallback;
        return;
    }

    // The file is there but unusable. Keep it for inspection and start a fresh store.
    movedAsidePath_ = folderWritable ? moveAside() : std::string();
    if (movedAsidePath_.empty()) {
        warn("cannot read '" + path_ + "' (" + problem + ") nor move it aside; it is left as it "
             "is and preferences last for this session only");
        openResult_ = OpenResult::MemoryFallback;
        return;
    }
    values_.clear();
    const std::string unreadable = problem;
    failure = createFresh(problem, &freshValues_);
    if (failure == Failure::None) failure = tryOpen(problem, false);
    if (failure != Failure::None || !db_) {
        close();
        warn("cannot read '" + path_ + "' (" + unreadable + "); moved it to '" + movedAsidePath_ +
             "' but cannot create a fresh store: " + problem +
             "; preferences last for this session only");
        openResult_ = OpenResult::MemoryFallback;
        return;
    }
    warn("cannot read '" + path_ + "' (" + unreadable + "); moved it to '" + movedAsidePath_ +
         "' and started a fresh store");
    openResult_ = OpenResult::Recovered;
    rememberFile();
}

void SqlitePrefStore::rememberFile() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        fileDevice_ = st.st_dev;
        fileInode_ = st.st_ino;
    }
}

bool SqlitePrefStore::fileStillInPlace() {
    if (!db_) return false;
    struct stat st {};
    const bool there = ::stat(path_.c_str(), &st) == 0;
    if (there && st.st_dev == fileDevice_ && st.st_ino == fileInode_) return true;

    // The file was deleted (or another file put in its place) while the game ran: the open
    // handle still writes into the old file, which nobody will ever read. Every value of the
    // session is in memory, so write them into a new file under the name.
    close();
    std::error_code ec;
    path::makeDirectories(folderOf(path_), ec);
    std::string other;
    if (there) {
        other = freeName(path_, ".replaced-");
        path::rename(path_, other, ec);
        if (ec) other.clear();
    }
    std::string problem;
    Failure failure = createFresh(problem, &values_);
    if (failure == Failure::None) failure = tryOpen(problem, false);
    if (failure != Failure::None || !db_) {
        close();
        warn("'" + path_ + "' went away while the game ran and cannot be made again: " + problem +
             "; progress lasts for this session only");
        return false;
    }
    rememberFile();
    warn("'" + path_ + "' " +
         (there ? (other.empty() ? std::string("was replaced") : "was replaced (that file is now '" + other + "')")
                : std::string("was deleted")) +
         " while the game ran; wrote this session's " + std::to_string(values_.size()) +
         " value(s) into it again");
    return true;
}

bool SqlitePrefStore::isFolderWritable() const {
    return ::access(folderOf(path_).c_str(), W_OK) == 0;
}

SqlitePrefStore::Failure SqlitePrefStore::createFresh(std::string& problem,
                                                      const std::map<std::string, int>* values) {
    // A new store is made under a side name and renamed into place once it holds its table, so
    // the store's own name never points at an empty or half-made file, whenever the process
    // dies. A journal left beside the name would be played back into the new file: move it.
    for (const char* suffix : kSideFileSuffixes) {
        const std::string side = path_ + suffix;
        if (!exists(side)) continue;
        std::error_code ec;
        const std::string target = side + ".orphan-" + timestamp();
        path::rename(side, target, ec);
        if (ec) path::remove(side, ec);
        warn("'" + side + "' belonged to no store; " +
             (ec ? "removed it" : "moved it to '" + target + "'"));
    }
    const std::string staging = path_ + ".new";
    auto removeStaging = [&] {
        std::error_code ec;
        path::remove(staging, ec);
        for (const char* suffix : kSideFileSuffixes) path::remove(staging + suffix, ec);
    };
    removeStaging();

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(staging.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && values && !values->empty()) {
        // Everything in one transaction: the file is renamed into place whole or not at all.
        rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kUpsert, -1, &insert, nullptr);
        if (rc == SQLITE_OK) rc = upsertEach(insert, *values);
        sqlite3_finalize(insert);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) problem = errorText(db, rc);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        removeStaging();
        return isTransient(rc) ? Failure::Transient : Failure::Unusable;
    }
    std::error_code ec;
    path::rename(staging, path_, ec);
    if (ec) {
        problem = ec.message();
        removeStaging();
        return Failure::Unusable;
    }
    syncFolder();
    return Failure::None;
}

void SqlitePrefStore::syncFolder() const {
    // The rename is durable once the folder's entry is on disk.
    int fd = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SqlitePrefStore::Failure SqlitePrefStore::tryOpen(std::string& problem, bool readOnly) {
    // The file exists by now (createFresh made it if it did not): never create it here.
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        problem = errorText(db_, rc);
        close();
        return isTransient(rc) ? Failure::Transient : Failure::Unusable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    Failure failure = checkAndPrepare(problem);
    if (failure != Failure::None) {
        close();
        return failure;
    }
    if (!loadValues(problem)) {
        close();
        values_.clear();
        return Failure::Unusable;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Readable but not writable: keep what was read, and leave the file as it is.
        warn("'" + path_ + "' " + (readOnly ? "is in a read-only folder" : "is read-only") +
             "; it was read, but changes last for this session only");
        close();
    }
    return Failure::None;
}

SqlitePrefStore::Failure SqlitePrefStore::checkAndPrepare(std::string& problem) {
    auto fail = [&](int rc) {
        problem = errorText(db_, rc);
        return isTransient(rc) ? Failure::Transient : Failure::Unusable;
    };

    // Reading anything fails with "not a database" for a foreign file; the check then proves
    // every page and index consistent. Only the file itself: the check of every database would
    // also open the connection's temporary one, which then keeps its page cache for good.
    std::string verdict;
    int rc = queryText(db_, "PRAGMA main.integrity_check", verdict);
    if (rc != SQLITE_OK) {
        return fail(rc);
    }
    if (verdict != "ok") {
        // The report can run to many lines; its start is enough for the log.
        for (char& c : verdict) {
            c = c == '\n' ? ' ' : c;
        }
        problem = "integrity check failed: " + printable(verdict, 160);
        return Failure::Unusable;
    }

    // The schema: either an empty database, or a prefs table with our two columns.
    std::string objectCount;
    rc = queryText(db_, "SELECT count(*) FROM sqlite_schema", objectCount);
    if (rc != SQLITE_OK) {
        return fail(rc);
    }
    std::string prefsTable;
    rc = queryText(db_, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'",
                   prefsTable);
    if (rc != SQLITE_OK) {
        return fail(rc);
    }
    if (prefsTable.empty() && objectCount != "0") {
        problem = "it holds other data than preferences";
        return Failure::Unusable;
    }
    if (!prefsTable.empty()) {
        sqlite3_stmt* info = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &info, nullptr);
        if (rc != SQLITE_OK) {
            return fail(rc);
        }
        int columns = 0;
        bool matches = true;
        while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
            std::string name = columnString(info, 1);
            std::string type = columnString(info, 2);
            int primaryKey = sqlite3_column_int(info, 5);
            bool isKey = columns == 0 && name == "key" &&
                         strcasecmp(type.c_str(), "TEXT") == 0 && primaryKey == 1;
            bool isValue = columns == 1 && name == "value" &&
                           strcasecmp(type.c_str(), "INTEGER") == 0 && primaryKey == 0;
            bool expected = isKey || isValue;
            matches = matches && expected;
            ++columns;
        }
        sqlite3_finalize(info);
        if (rc != SQLITE_DONE) {
            return fail(rc);
        }
        if (!matches || columns != 2) {
            problem = "its prefs table has an unexpected layout";
            return Failure::Unusable;
        }
    }

    char* message = nullptr;
    rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, &message);
    }
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_READONLY) {
        problem = message ? message : errorText(db_, rc);
        sqlite3_free(message);
        return isTransient(rc) ? Failure::Transient : Failure::Unusable;
    }
    sqlite3_free(message);

    if (sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kDeleteAll, -1, &deleteAll_, nullptr) != SQLITE_OK) {
        return fail(sqlite3_errcode(db_));
    }
    return Failure::None;
}

bool SqlitePrefStore::loadValues(std::string& problem) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        problem = errorText(db_, rc);
        return false;
    }
    std::vector<std::string> told;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = columnString(select, 0);
        // Keep what can be kept of a value that is not a whole number in int's range: clamp
        // it, take the whole part of a real, read digits in text. Whatever was not read as it
        // stands is noted, so the file's old bytes are kept before it is first written over.
        std::optional<int> kept;
        std::string what;
        long long whole = 0;
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 value = sqlite3_column_int64(select, 1);
                if (value >= INT_MIN && value <= INT_MAX) {
                    values_[key] = static_cast<int>(value);
                    continue;
                }
                kept = clampToInt(value);
                what = std::to_string(value) + " is out of range";
                break;
            }
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(select, 1);
                char text[40];
                std::snprintf(text, sizeof text, "%.15g", value);
                what = std::string(text) + " is not a whole number";
                if (std::isfinite(value)) {
                    const double t = std::trunc(value);
                    kept = t <= INT_MIN ? INT_MIN : t >= INT_MAX ? INT_MAX : static_cast<int>(t);
                }
                break;
            }
            case SQLITE_TEXT: {
                const std::string text = columnString(select, 1);
                what = "'" + printable(text, 24) + "' is text";
                if (parseWhole(text, whole)) kept = clampToInt(whole);
                break;
            }
            case SQLITE_BLOB:
                what = "it is " + std::to_string(sqlite3_column_bytes(select, 1)) +
                       " bytes of binary data";
                break;
            default: what = "it is empty"; break;
        }
        if (kept) values_[key] = *kept;
        unreadable_[key] = kept;
        if (told.size() < 3) {
            told.push_back("'" + printable(key, 40) + "' (" + what + "; " +
                           (kept ? "read as " + std::to_string(*kept) : std::string("left out")) +
                           ")");
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        problem = errorText(db_, rc);
        unreadable_.clear();
        return false;
    }
    if (!unreadable_.empty()) {
        std::string list;
        for (const std::string& t : told) list += (list.empty() ? "" : ", ") + t;
        if (unreadable_.size() > told.size())
            list += " and " + std::to_string(unreadable_.size() - told.size()) + " more";
        warn("'" + path_ + "' holds value(s) that are not whole numbers the game can use: " +
             list + "; the file is copied aside before any of them is written over");
    }
    return true;
}

bool SqlitePrefStore::keepUnreadableValues() {
    if (unreadable_.empty() || !db_) return true;
    // Once: a copy of the file as it is, then the values rewritten as they were read, so the
    // file holds nothing unreadable any more and no later start copies it again.
    const std::string copy = freeName(path_, ".unreadable-");
    std::error_code ec;
    fs::copy_file(path_, copy, ec);
    if (!ec) {
        const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
        syncFolder();
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        warn("cannot copy '" + path_ + "' to '" + copy + "' (" + ec.message() +
             "); its unreadable values are not written over, and changes last for this session only");
        return false;
    }
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* remove = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr);
    for (auto it = unreadable_.begin(); rc == SQLITE_OK && it != unreadable_.end(); ++it) {
        sqlite3_stmt* stmt = it->second ? upsert_ : remove;
        sqlite3_bind_text(stmt, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
        if (it->second) sqlite3_bind_int(stmt, 2, *it->second);
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(remove);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    warn("copied '" + path_ + "' to '" + copy + "' before writing over the value(s) it could not read");
    unreadable_.clear();
    return true;
}

std::string SqlitePrefStore::moveAside() {
    const std::string target = freeName(path_, ".corrupt-");
    std::error_code ec;
    path::rename(path_, target, ec);
    if (ec) {
        return {};
    }
    for (const char* suffix : kSideFileSuffixes) {
        std::string side = path_ + suffix;
        if (exists(side)) {
            path::rename(side, target + suffix, ec);
            if (ec) {
                // A stale journal beside the fresh store would be played back into it.
                warn("cannot move '" + side + "' aside: " + ec.message());
                path::remove(side, ec);
            }
        }
    }
    return target;
}

void SqlitePrefStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(deleteAll_);
    upsert_ = nullptr;
    deleteAll_ = nullptr;
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int SqlitePrefStore::getInt(const std::string& key, int defaultValue) {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void SqlitePrefStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    if (!fileStillInPlace() || !keepUnreadableValues()) {
        ++unsavedChanges_;
        return;
    }
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, value);
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) {
        ++unsavedChanges_;
        warn("could not save '" + key + "': " + errorText(db_, rc) +
             "; the value lasts for this session only");
    }
}

void SqlitePrefStore::setInts(const std::vector<std::pair<std::string, int>>& values) {
    if (values.empty()) return;
    for (const auto& [key, value] : values) values_[key] = value;
    if (!fileStillInPlace() || !keepUnreadableValues()) {
        unsavedChanges_ += static_cast<long>(values.size());
        return;
    }
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = upsertEach(upsert_, values);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        unsavedChanges_ += static_cast<long>(values.size());
        warn("could not save '" + values.front().first + "' and " + std::to_string(values.size() - 1) +
             " other value(s): " + errorText(db_, rc) + "; they last for this session only");
    }
}

bool SqlitePrefStore::hasKey(const std::string& key) { return values_.count(key) != 0; }

void SqlitePrefStore::deleteAll() {
    values_.clear();
    if (!fileStillInPlace() || !keepUnreadableValues()) {
        ++unsavedChanges_;
        return;
    }
    sqlite3_reset(deleteAll_);
    int rc = sqlite3_step(deleteAll_);
    sqlite3_reset(deleteAll_);
    if (rc != SQLITE_DONE) {
        ++unsavedChanges_;
        warn("could not delete the stored values: " + errorText(db_, rc));
    }
}

std::map<std::string, int> SqlitePrefStore::all() { return values_; }

}  // namespace eng
