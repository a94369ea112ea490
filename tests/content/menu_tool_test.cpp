// The menu scene and its skin page template are made by tools/menu/make_menu.py from its
// tables. `make_menu.py --check` makes them in memory and names every shipped file that
// differs, so a hand edit of menu.json is caught instead of lost on the next run. Here it runs
// on the shipped assets and on a scratch copy with faults put in, so the check is known to
// catch them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = DS_ASSET_DIR;
const fs::path kTool = kAssets.parent_path() / "tools" / "menu" / "make_menu.py";

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

RunResult runTool(const std::string& args) {
    RunResult r;
    const std::string cmd = "python3 '" + kTool.string() + "' " + args + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) r.output += buf;
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(MenuTool, ShippedMenuFilesAreExactlyWhatTheTablesMake) {
    const RunResult r = runTool("--check");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("2 files match the tables"), std::string::npos) << r.output;
}

struct Fault {
    const char* what;
    void (*apply)(const fs::path& assets);
    const char* named;  // what the check must say
};

class MenuToolCheck : public ::testing::TestWithParam<Fault> {};

TEST_P(MenuToolCheck, FailsAndNamesTheFileThatDrifted) {
    testsupport::ScratchDir dir("ds-menu-tool");
    for (const char* folder : {"scenes", "templates"}) {
        fs::copy(kAssets / folder, dir.path() / folder, fs::copy_options::recursive);
    }
    const std::string args = "--check --assets '" + dir.str() + "'";
    const RunResult clean = runTool(args);
    ASSERT_EQ(clean.exitCode, 0) << "an untouched copy must pass: " << clean.output;

    GetParam().apply(dir.path());
    const RunResult r = runTool(args);
    EXPECT_EQ(r.exitCode, 1) << GetParam().what << ": " << r.output;
    EXPECT_NE(r.output.find(GetParam().named), std::string::npos) << GetParam().what << ": " << r.output;
    EXPECT_EQ(r.output.find("files match"), std::string::npos) << r.output;
}

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MenuToolCheck,
    ::testing::Values(
        Fault{"a price edited by hand in menu.json",
              [](const fs::path& a) { replaceIn(a / "scenes" / "menu.json", "\"CoinPrice\": 300", "\"CoinPrice\": 30"); },
              "scenes/menu.json differs"},
        Fault{"the skin page template edited",
              [](const fs::path& a) { std::ofstream(a / "templates" / "menu_skin_page.json", std::ios::app) << " "; },
              "templates/menu_skin_page.json differs"},
        Fault{"menu.json removed", [](const fs::path& a) { fs::remove(a / "scenes" / "menu.json"); },
              "scenes/menu.json is missing"},
        // The level map follows the build list: a level added there needs the menu made again.
        Fault{"a level added to the build list",
              [](const fs::path& a) {
                  replaceIn(a / "scenes" / "build_list.json", "\"scenes/level_45.json\"}",
                            "\"scenes/level_45.json\"}, {\"index\": 46, \"name\": \"Level 46\", "
                            "\"file\": \"scenes/level_45.json\"}");
              },
              "scenes/menu.json differs"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(MenuTool, BadArgumentsAreRefusedWithUsage) {
    const RunResult r = runTool("--bogus");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
}

}  // namespace
