#pragma once
// The preference store kept in an SQLite file in the user's data folder.
//
// Every value is also held in memory, so reads never touch the disk; every write is one
// committed transaction on disk before setInt returns. A file that cannot be used (damaged,
// empty, not a store) is never overwritten: it is renamed to "<name>.corrupt-<timestamp>" and a
// fresh store starts, with one warning naming both paths. A file that can be read but not
// written (read-only file or folder) is read and left untouched; changes last for the session,
// with a warning at the start and one at the end counting what was not saved. When no file can
// be used at all the store keeps working in memory for the session, with a warning.
#include <map>
#include <optional>
#include <string>

#include "engine/prefs/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqlitePrefStore : public PrefStore {
public:
    enum class OpenResult {
        Opened,          // an existing store was read
        Created,         // no file existed; a new one was made
        Recovered,       // the file was unusable, was moved aside, and a new one was made
        ReadOnly,        // the file was read but cannot be written; changes last this session
        MemoryFallback,  // no file could be used; everything lasts this session only
    };

    // Opens or creates the store at path. The folder must exist. Never throws for a bad file.
    // A file made new (none was there, or an unusable one was moved aside) holds freshValues
    // from the start, written in the transaction that makes it: no extra commit later.
    explicit SqlitePrefStore(std::string path, std::map<std::string, int> freshValues = {});
    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int getInt(const std::string& key, int defaultValue) override;
    void setInt(const std::string& key, int value) override;
    void setInts(const std::vector<std::pair<std::string, int>>& values) override;
    bool hasKey(const std::string& key) override;
    void deleteAll() override;
    std::map<std::string, int> all() override;

    OpenResult openResult() const { return openResult_; }
    // True while writes reach the file.
    bool isPersistent() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // Where an unusable file was moved to, or empty.
    const std::string& movedAsidePath() const { return movedAsidePath_; }

private:
    enum class Failure { None, Unusable, Transient };

    void open();
    Failure tryOpen(std::string& problem, bool readOnly);
    // Makes a new file under the store's name, holding values if given.
    Failure createFresh(std::string& problem, const std::map<std::string, int>* values = nullptr);
    void rememberFile();
    // False when writes cannot reach the file; rebuilds a file that went away from memory.
    bool fileStillInPlace();
    // Before the first write over values the load could not read as they stood: keeps a copy
    // of the file beside it. False if no copy could be made (then nothing is written).
    bool keepUnreadableValues();
    bool isFolderWritable() const;
    void syncFolder() const;
    Failure checkAndPrepare(std::string& problem);
    bool loadValues(std::string& problem);
    std::string moveAside();
    void close();

    std::string path_;
    std::map<std::string, int> freshValues_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::map<std::string, int> values_;
    OpenResult openResult_ = OpenResult::MemoryFallback;
    std::string movedAsidePath_;
    long unsavedChanges_ = 0;
    // The file the handle has open, to notice it being deleted or replaced while the game runs.
    unsigned long long fileDevice_ = 0;
    unsigned long long fileInode_ = 0;
    // Keys whose stored value could not be read as it stands: what was kept, or nothing.
    std::map<std::string, std::optional<int>> unreadable_;  // writes that reached memory only (read-only or failing file)
};

const char* toString(SqlitePrefStore::OpenResult result);

}  // namespace eng
