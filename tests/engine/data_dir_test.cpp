// The game's data folder is found from the program's own folder: installed
// (<prefix>/games/dropshaft and <prefix>/share/dropshaft) or in a build folder (programs one or
// two folders below the build's share/dropshaft), and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/DataDir.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DataDir, IsFoundBesideTheProgramsFolderOrUpToTwoLevelsUp) {
    const testsupport::ScratchDir dir("ds_data_dir");
    const fs::path root = dir.path();
    fs::create_directories(root / "usr/share/dropshaft/scenes");
    std::ofstream(root / "usr/share/dropshaft/scenes/build_list.json") << "{}";
    fs::create_directories(root / "usr/games");
    fs::create_directories(root / "usr/tools/bot/deeper");
    // A share/dropshaft without a build list is not the game's data.
    fs::create_directories(root / "opt/share/dropshaft/scenes");
    fs::create_directories(root / "opt/bin");
    const std::string data = (root / "usr/share/dropshaft").string();
    const struct {
        fs::path program;
        std::string found;
    } cases[] = {
        {root / "usr/games", data},
        {root / "usr", data},
        {root / "usr/tools/bot", data},
        {root / "usr/tools/bot/deeper", ""},
        {root / "opt/bin", ""},
        // Not normal: the folder found is given normal all the same.
        {root / "usr/games/../games", data},
        {root.string() + "/usr//games/", data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.string());
        EXPECT_EQ(eng::findDataDir(c.program.string()), c.found);
    }
}

TEST(DataDir, TheTestProgramFindsTheBuildsOwnDataFolder) {
    const std::string data = eng::dataDir();
    ASSERT_FALSE(data.empty());
    EXPECT_TRUE(fs::is_regular_file(fs::path(data) / "scenes" / "build_list.json"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(data) / "audio" / "Theme.ogg")) << "the rendered clips";
}

}  // namespace
