// The level scenes, their templates and the build list are made by tools/levels/make_levels.py
// from its tables. `make_levels.py --check` regenerates them in memory and names every shipped
// file that differs; here it runs on the shipped assets (a hand edit that drifts fails the
// suite) and on a scratch copy with faults put in, so the check itself is known to catch them.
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
const fs::path kTool = kAssets.parent_path() / "tools" / "levels" / "make_levels.py";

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

// A copy of the two asset folders the tool owns files in.
void copyAssets(const fs::path& to) {
    for (const char* folder : {"scenes", "templates"}) {
        fs::copy(kAssets / folder, to / folder, fs::copy_options::recursive);
    }
}

void appendTo(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text;
}

TEST(LevelTables, ShippedLevelFilesAreExactlyWhatTheTablesMake) {
    ASSERT_TRUE(fs::exists(kTool)) << kTool;
    const RunResult r = runTool("--check");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("files match the tables"), std::string::npos) << r.output;
}

struct Fault {
    const char* what;
    void (*apply)(const fs::path& assets);
    const char* named;  // the file the check must name
};

class LevelTablesCheck : public ::testing::TestWithParam<Fault> {};

TEST_P(LevelTablesCheck, FailsAndNamesTheFileThatDrifted) {
    testsupport::ScratchDir dir("ds-level-tables");
    copyAssets(dir.path());
    const std::string args = "--check --assets '" + dir.str() + "'";
    const RunResult clean = runTool(args);
    ASSERT_EQ(clean.exitCode, 0) << "an untouched copy must pass: " << clean.output;

    GetParam().apply(dir.path());
    const RunResult r = runTool(args);
    EXPECT_EQ(r.exitCode, 1) << GetParam().what << ": " << r.output;
    EXPECT_NE(r.output.find(GetParam().named), std::string::npos)
        << GetParam().what << ": " << r.output;
    EXPECT_EQ(r.output.find("files match"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LevelTablesCheck,
    ::testing::Values(
        Fault{"a level edited by hand",
              [](const fs::path& a) { appendTo(a / "scenes" / "level_17.json", " "); },
              "scenes/level_17.json"},
        Fault{"a level removed",
              [](const fs::path& a) { fs::remove(a / "scenes" / "level_45.json"); },
              "scenes/level_45.json: missing"},
        Fault{"a stray level left behind",
              [](const fs::path& a) {
                  fs::copy_file(a / "scenes" / "level_45.json", a / "scenes" / "level_46.json");
              },
              "scenes/level_46.json: not made"},
        Fault{"a platform template edited",
              [](const fs::path& a) {
                  appendTo(a / "templates" / "platform_night_gap110.json", "\n");
              },
              "templates/platform_night_gap110.json"},
        Fault{"the build list edited",
              [](const fs::path& a) { appendTo(a / "scenes" / "build_list.json", "\n"); },
              "scenes/build_list.json"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Every value a row of the level table sets shows in the level or is refused. (The old tool
// took spike x positions it never used; in today's table these are the columns that could be
// dropped without a word: a `new` figure the mix lacks, a power-up letter or one too many.)
// A copy of the tools with one row edited must fail with the level's number and the reason.
struct RowEdit {
    const char* what;
    const char* from;  // text of a TABLE row in make_levels.py
    const char* to;
    const char* reason;
};

class LevelTableRows : public ::testing::TestWithParam<RowEdit> {};

TEST_P(LevelTableRows, AValueTheLevelWouldNotUseIsRefused) {
    const RowEdit& e = GetParam();
    testsupport::ScratchDir dir("ds-level-rows");
    for (const char* folder : {"levels", "shared"}) {
        fs::create_directories(dir.path() / "tools" / folder);
        for (const auto& f : fs::directory_iterator(kTool.parent_path().parent_path() / folder)) {
            if (f.path().extension() == ".py" || f.path().extension() == ".json")
                fs::copy_file(f.path(), dir.path() / "tools" / folder / f.path().filename());
        }
    }
    copyAssets(dir.path());
    const fs::path tool = dir.path() / "tools" / "levels" / "make_levels.py";
    std::string text;
    {
        std::ifstream in(tool);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << "the table no longer holds: " << e.from;
    text.replace(at, std::string(e.from).size(), e.to);
    std::ofstream(tool) << text;

    const std::string cmd = "python3 '" + tool.string() + "' --check --assets '" + dir.str() + "' 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    const int status = ::pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << e.what << ": " << out;
    EXPECT_NE(out.find(e.reason), std::string::npos) << e.what << ": " << out;
    EXPECT_EQ(out.find("files match"), std::string::npos) << e.what << ": " << out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LevelTableRows,
    ::testing::Values(
        RowEdit{"a new figure the mix lacks", "\"S2 W1\",               1.25, \"sl\",    None, 3)",
                "\"S2 W1\",               1.25, \"sl\",    \"D\",  3)", "level 3: new figure 'D' is not in its mix"},
        RowEdit{"an unknown power-up", "\"S2 W1 D1\",            1.27, \"mls\",", "\"S2 W1 D1\",            1.27, \"mqs\",",
                "level 4: unknown power-up 'q'"},
        RowEdit{"more power-ups than calm stretches", "\"S2 W2 D1\",            1.29, \"slm\",",
                "\"S2 W2 D1\",            1.29, \"" 
                "slmslmslmslmslmslmslmslmslmslmslmslmslmslmslmslmslm\",",
                "level 5: power-ups"}),
    [](const ::testing::TestParamInfo<RowEdit>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(LevelTables, BadArgumentsAreRefusedWithUsage) {
    const RunResult r = runTool("--bogus");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
}

}  // namespace
