// Making a new preference store: what lies beside a missing store, and what the store says when
// it ends with changes it could not keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;
using eng::SqlitePrefStore;
using OpenResult = eng::SqlitePrefStore::OpenResult;

namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> named(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
}

TEST(SqlitePrefStoreCreation, LeftoversBesideAMissingStoreAreNeverTakenIntoTheNewOne) {
    // A journal whose store is gone would be played back into a new file of the same name; a
    // half-made store from a killed start is only a side file. Neither becomes the store.
    struct Leftover {
        const char* suffix;
        bool keptAside;
    };
    for (const Leftover& left : {Leftover{"-journal", true}, Leftover{".new", false}}) {
        SCOPED_TRACE(left.suffix);
        testsupport::ScratchDir dir("ds-prefs-new");
        const std::string path = dir.file("prefs.db");
        writeBytes(path + left.suffix, std::string(4096, 'j'));
        {
            LogCapture log;
            SqlitePrefStore store(path);
            EXPECT_EQ(store.openResult(), OpenResult::Created);
            EXPECT_TRUE(store.all().empty());
            store.setInt("Coin", 12);
            EXPECT_EQ(log.contains(path + left.suffix, LogLevel::Warning), left.keptAside);
        }
        EXPECT_FALSE(fs::exists(path + left.suffix));
        const auto aside = named(dir.path(), std::string("prefs.db") + left.suffix + ".orphan-");
        ASSERT_EQ(aside.size(), left.keptAside ? 1u : 0u);
        if (left.keptAside) EXPECT_EQ(readBytes(aside.front()), std::string(4096, 'j'));
        LogCapture log;
        SqlitePrefStore reopened(path);
        EXPECT_EQ(reopened.openResult(), OpenResult::Opened);
        EXPECT_EQ(reopened.getInt("Coin", 0), 12);
        EXPECT_EQ(log.count(LogLevel::Warning), 0);
    }
}

TEST(SqlitePrefStoreCreation, ANewStoreIsNeverAnEmptyFile) {
    // The game treats an empty file as damaged, so it must never leave one itself.
    testsupport::ScratchDir dir("ds-prefs-new");
    const std::string path = dir.file("prefs.db");
    SqlitePrefStore store(path);
    ASSERT_EQ(store.openResult(), OpenResult::Created);
    EXPECT_GT(fs::file_size(path), 0u);
    EXPECT_EQ(named(dir.path(), "prefs.db").size(), 1u) << "no side file stays behind";
}

TEST(SqlitePrefStoreCreation, AStoreThatKeptNothingSaysSoAtTheEnd) {
    testsupport::ScratchDir dir("ds-prefs-new");
    const std::string notAFolder = dir.file("plain");
    writeBytes(notAFolder, "x");
    LogCapture log;
    {
        SqlitePrefStore store(notAFolder + "/prefs.db");
        ASSERT_EQ(store.openResult(), OpenResult::MemoryFallback);
        store.setInt("Coin", 1);
        store.setInt("Coin", 2);
        store.deleteAll();
        EXPECT_FALSE(log.contains("were not saved", LogLevel::Warning));
    }
    EXPECT_TRUE(log.contains("3 change(s) of this session were not saved", LogLevel::Warning));

    // A store whose writes all landed says nothing of the kind.
    LogCapture quiet;
    {
        SqlitePrefStore store(dir.file("good.db"));
        store.setInt("Coin", 1);
    }
    EXPECT_EQ(quiet.count(LogLevel::Warning), 0);
}

}  // namespace
