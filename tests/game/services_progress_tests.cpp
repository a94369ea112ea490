// SavedProgress: keys and defaults, the reached level that only rises, the skins owned from the
// start, reset, and the coin labels parsed back into "Coin" (bad labels add nothing; the
// balance saturates instead of wrapping).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/MemoryPrefStore.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "game/services/SavedProgress.h"
#include "support/scratch_dir.h"

namespace {

// Exercises SavedProgress over several preference stores: one in memory, one that counts writes, a
// SQLite file, and none at all. Values go in through the typed setters or as coin label texts, and
// the tests read them back both through SavedProgress and straight from the store, which shows the
// exact keys and whether anything was written. The fixture's store is used directly by progress
// and is also registered with the world, so either way of constructing SavedProgress can be tried.
class SavedProgressTest : public ::testing::Test {
protected:
    SavedProgressTest() {
        eng::setLogToStderr(false);
        world.setService<eng::PrefStore>(&store);
    }
    ~SavedProgressTest() override { eng::setLogToStderr(true); }

    // Declared first so that it outlives the world and progress, which both hold a pointer to it.
    eng::MemoryPrefStore store;
    eng::World world;
    SavedProgress progress{&store};
};

TEST_F(SavedProgressTest, FreshStoreReadsEveryDefault) {
    EXPECT_TRUE(SavedProgress(world).hasStore());  // found through the world's services
    EXPECT_EQ(progress.coins(), 0);
    EXPECT_EQ(progress.reachedLevel(), 1);
    // Upgrades start at level 1, not 0, when nothing is stored.
    for (const char* key : {SavedProgress::kSpeedLevel, SavedProgress::kMagnetLevel,
                            SavedProgress::kDashLevel, SavedProgress::kShieldLevel}) {
        EXPECT_EQ(progress.upgradeLevel(key), 1) << key;
    }
    EXPECT_EQ(progress.selectedBall(), 0);
    for (const char* skin : SavedProgress::kSkinNames) EXPECT_FALSE(progress.ownsSkin(skin));
    EXPECT_TRUE(store.all().empty());  // reads never write
}

TEST_F(SavedProgressTest, ValuesLandUnderTheGamesKeys) {
    progress.setCoins(250);
    progress.setReachedLevel(7);
    progress.setUpgradeLevel(SavedProgress::kSpeedLevel, 2);
    progress.setUpgradeLevel(SavedProgress::kMagnetLevel, 3);
    progress.setUpgradeLevel(SavedProgress::kDashLevel, 4);
    progress.setUpgradeLevel(SavedProgress::kShieldLevel, 5);
    progress.setSelectedBall(6);
    progress.setSkinOwned("Punk Ball");
    const std::map<std::string, int> expected = {
        {"Coin", 250},    {"ReachedLevel", 7}, {"SpeedLevel", 2},   {"MagnetLevel", 3},
        {"DashLevel", 4}, {"ShieldLevel", 5},  {"selectedBall", 6}, {"Punk Ball", 1}};
    // Compares the whole store, so an extra or misspelt key fails as well as a wrong value.
    EXPECT_EQ(store.all(), expected);
    EXPECT_TRUE(progress.ownsSkin("Punk Ball"));
    // Skin names are used as keys unchanged, so case matters.
    EXPECT_FALSE(progress.ownsSkin("punk ball"));
}

TEST_F(SavedProgressTest, ReachedLevelOnlyRises) {
    progress.setReachedLevel(7);
    // The argument is the level that a win opens, one above the level won; the result tells
    // whether the stored value rose.
    EXPECT_FALSE(progress.raiseReachedLevel(4));  // won level 3 again
    EXPECT_FALSE(progress.raiseReachedLevel(7));
    EXPECT_EQ(progress.reachedLevel(), 7);
    EXPECT_TRUE(progress.raiseReachedLevel(8));  // won level 7
    EXPECT_EQ(progress.reachedLevel(), 8);
    store.deleteAll();
    EXPECT_FALSE(progress.raiseReachedLevel(1));  // default 1 already
    // Raising to the default must not write it, so the key stays absent after the store was
    // emptied.
    EXPECT_FALSE(store.hasKey("ReachedLevel"));
    EXPECT_TRUE(progress.raiseReachedLevel(2));
}

TEST_F(SavedProgressTest, StartingSkinsAreExactlyTheFiveNotSoldForCoins) {
    progress.markStartingSkinsOwned();
    const std::map<std::string, int> expected = {{"Normal Ball", 1},
                                                 {"Devil Ball", 1},
                                                 {"Angel Ball", 1},
                                                 {"Money Ball", 1},
                                                 {"King Ball", 1}};
    // An exact match of the whole store also rules out a sold skin being granted.
    EXPECT_EQ(store.all(), expected);
    for (const char* sold : {"Angry Ball", "Nerd Ball", "Punk Ball"}) {
        EXPECT_FALSE(progress.ownsSkin(sold)) << sold;
    }
}

TEST(SavedProgressWrites, StartingSkinsAlreadyOwnedAreNotWrittenAgain) {
    // Every write of the real store is a commit to disk; the menu marks the skins each time it
    // starts, in the frame it comes in.
    struct CountingStore : eng::MemoryPrefStore {
        int writes = 0;  // changes made durable, one per call
        void setInt(const std::string& key, int value) override {
            ++writes;
            MemoryPrefStore::setInt(key, value);
        }
        void setInts(const std::vector<std::pair<std::string, int>>& values) override {
            ++writes;
            // Calls the base class by name; a plain setInt() would reach the override above and
            // count every pair as a write of its own.
            for (const auto& [key, value] : values) MemoryPrefStore::setInt(key, value);
        }
    } store;
    store.setInt("Devil Ball", 0);  // a stored "not owned" is put right
    store.setInt("King Ball", 1);
    // Forgets the two writes made while preparing the store.
    store.writes = 0;
    SavedProgress progress(&store);
    progress.markStartingSkinsOwned();
    // Four of the five skins need writing, Devil Ball among them because its stored 0 means not
    // owned, yet they go out in one batch and count as one write.
    EXPECT_EQ(store.writes, 1);
    for (const char* skin : SavedProgress::kOwnedFromStart) EXPECT_TRUE(progress.ownsSkin(skin)) << skin;
    progress.markStartingSkinsOwned();
    EXPECT_EQ(store.writes, 1);
}

TEST(SavedProgressWrites, AFirstStartsProgressFileAlreadyOwnsTheStartingSkins) {
    // The game makes a new progress file with freshValues(): the menu's first start then finds
    // the skins owned and commits nothing in the frame it comes in.
    testsupport::ScratchDir dir;
    // The directory object comes before the store, so the database is closed before its folder is
    // removed.
    const std::string path = dir.file("progress.db");
    eng::SqlitePrefStore store(path, SavedProgress::freshValues());
    ASSERT_EQ(store.openResult(), eng::SqlitePrefStore::OpenResult::Created);
    // SQLite counts every commit in the file's header (bytes 24-27).
    auto commits = [&] {
        std::ifstream in(path, std::ios::binary);
        // Starts as zeros, so a file too short to hold the counter gives 0 for the bytes that were
        // not read.
        unsigned char header[28] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        // The counter is stored with its highest byte first: bytes 0, 0, 1, 2 give 258.
        return (header[24] << 24) | (header[25] << 16) | (header[26] << 8) | header[27];
    };
    // Taken after the store was created, so the commits that made the file and its first values
    // are not counted.
    const int before = commits();
    SavedProgress progress(&store);
    progress.markStartingSkinsOwned();
    EXPECT_EQ(commits(), before);
    for (const char* skin : SavedProgress::kOwnedFromStart) EXPECT_TRUE(progress.ownsSkin(skin)) << skin;
    // A real change must move the counter by one; otherwise the equality above could hold merely
    // because the counter never moves.
    progress.setCoins(5);
    EXPECT_EQ(commits(), before + 1) << "the header's counter does count commits";
}

TEST_F(SavedProgressTest, ResetDeletesEverythingAndReadsFallBackToDefaults) {
    progress.setCoins(1000000);
    progress.setReachedLevel(40);
    progress.setSelectedBall(3);
    progress.markStartingSkinsOwned();
    progress.resetAll();
    EXPECT_TRUE(store.all().empty());
    EXPECT_EQ(progress.coins(), 0);
    EXPECT_EQ(progress.reachedLevel(), 1);
    EXPECT_EQ(progress.selectedBall(), 0);
    // A reset takes the starting skins too; they are owned again only after
    // markStartingSkinsOwned() runs once more.
    EXPECT_FALSE(progress.ownsSkin("Normal Ball"));
}

struct LabelCase {
    const char* label;
    bool parses;
    // Not looked at when parses is false; those cases just carry 0.
    int value;
};

class CoinLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(CoinLabelTest, ParsesWholeCountsOnly) {
    const LabelCase c = GetParam();
    // An unlikely starting value, so that any write to the output by a failed parse can be seen.
    int out = -12345;
    EXPECT_EQ(SavedProgress::parseCoinLabel(c.label, out), c.parses) << '"' << c.label << '"';
    if (c.parses) {
        EXPECT_EQ(out, c.value) << '"' << c.label << '"';
    } else {
        EXPECT_EQ(out, -12345) << "a failed parse leaves the output alone";
    }
}

// Blanks around the digits are dropped and leading zeros are harmless, so 007 gives 7. One above
// INT_MAX, or any longer run of digits, is accepted and held at INT_MAX. A sign, a decimal point,
// an exponent, inner blanks or trailing letters reject the whole label, so 12.5 does not become
// 12.
INSTANTIATE_TEST_SUITE_P(
    Labels, CoinLabelTest,
    ::testing::Values(LabelCase{"0", true, 0}, LabelCase{" 0", true, 0}, LabelCase{" 12", true, 12},
                      LabelCase{"12 ", true, 12}, LabelCase{"\t 350\n", true, 350},
                      LabelCase{"007", true, 7}, LabelCase{"2147483647", true, INT_MAX},
                      LabelCase{"2147483648", true, INT_MAX},
                      LabelCase{"99999999999999999999999", true, INT_MAX}, LabelCase{"", false, 0},
                      LabelCase{"   ", false, 0}, LabelCase{"-5", false, 0},
                      LabelCase{"+5", false, 0}, LabelCase{"1 2", false, 0},
                      LabelCase{"12.5", false, 0}, LabelCase{"1e+07", false, 0},
                      LabelCase{"12 km", false, 0}, LabelCase{"New Text", false, 0},
                      LabelCase{"0x10", false, 0}));

TEST_F(SavedProgressTest, BankingAddsTheLabelToTheStoredCoins) {
    progress.setCoins(40);
    // 40 stored plus 50 from the label gives 90; the leading blank is part of the label text and
    // is ignored.
    EXPECT_TRUE(progress.bankCoinLabel(" 50"));
    EXPECT_EQ(progress.coins(), 90);
    EXPECT_TRUE(progress.bankCoinLabel(" 0"));  // nothing scored: nothing added
    EXPECT_EQ(progress.coins(), 90);
    store.deleteAll();
    EXPECT_TRUE(progress.bankCoinLabel(" 7"));  // absent "Coin" reads as 0
    EXPECT_EQ(progress.coins(), 7);
}

TEST_F(SavedProgressTest, BadLabelWarnsNamingItAndLeavesCoinsAlone) {
    progress.setCoins(40);
    eng::LogCapture log;
    EXPECT_FALSE(progress.bankCoinLabel("Score"));
    EXPECT_FALSE(progress.storeCoinLabel("-3"));
    EXPECT_EQ(progress.coins(), 40);
    // One warning for each rejected label, whether it was to be added or stored.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 2);
    EXPECT_TRUE(log.contains("'Score'", eng::LogLevel::Warning));
    EXPECT_TRUE(log.contains("'-3'", eng::LogLevel::Warning));
}

TEST_F(SavedProgressTest, BankingSaturatesInsteadOfWrapping) {
    progress.setCoins(INT_MAX - 10);
    // The plain sum would be 40 above INT_MAX, which a signed int cannot hold, so the balance
    // stops at the limit.
    EXPECT_TRUE(progress.bankCoinLabel(" 50"));
    EXPECT_EQ(progress.coins(), INT_MAX);
    EXPECT_TRUE(progress.bankCoinLabel(" 2147483647"));
    EXPECT_EQ(progress.coins(), INT_MAX);
    // The lower end is held in the same way; between the limits it is ordinary addition.
    EXPECT_EQ(SavedProgress::saturatingAdd(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(SavedProgress::saturatingAdd(-5, 7), 2);
}

TEST_F(SavedProgressTest, StoringALabelReplacesTheBalance) {
    progress.setCoins(900);
    // The label becomes the new balance, 650, and is not added to the 900.
    EXPECT_TRUE(progress.storeCoinLabel("650"));
    EXPECT_EQ(progress.coins(), 650);
    EXPECT_TRUE(progress.storeCoinLabel("0"));
    EXPECT_EQ(progress.coins(), 0);
    // Storing zero writes the key instead of removing it, although an absent key would read as 0
    // too.
    EXPECT_TRUE(store.hasKey("Coin"));
}

TEST(SavedProgressWithoutStore, ReadsDefaultsAndDropsWritesWithOneWarning) {
    // There is no fixture here, so the test silences the log and turns it back on itself.
    eng::setLogToStderr(false);
    eng::World world;  // no preference store service
    SavedProgress progress(world);
    eng::LogCapture log;
    EXPECT_FALSE(progress.hasStore());
    EXPECT_EQ(progress.coins(), 0);
    EXPECT_EQ(progress.reachedLevel(), 1);
    progress.setCoins(5);
    progress.setReachedLevel(3);
    // The label is valid; the result is false because there is nowhere to keep the coins.
    EXPECT_FALSE(progress.bankCoinLabel(" 5"));
    EXPECT_EQ(progress.coins(), 0);
    // Three writes were dropped but only the first warns, so a game without a store does not fill
    // its log.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 1);
    eng::setLogToStderr(true);
}

}  // namespace
