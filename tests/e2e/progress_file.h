#pragma once
// Reads a data folder's progress.db with SQLite itself, as an outside tool would: every key of
// the prefs table with its value. A file that cannot be read is a test failure and reads empty.
// It opens the file for writing where it may, as the sqlite3 tool does: a kill in the middle of
// a commit leaves a journal behind, and only a connection that may write can roll it back (one
// opened read-only fails with "attempt to write a readonly database"). A write-protected file
// is still opened, for reading.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

inline std::map<std::string, int> readProgress(const std::filesystem::path& db) {
    std::map<std::string, int> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << db << ": " << (h ? sqlite3_errmsg(h) : "no memory");
        sqlite3_close(h);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "no prefs table in " << db << ": " << sqlite3_errmsg(h);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}
