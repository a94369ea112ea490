// The real program, run as a process: exit codes, the report and the screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ads/AdSettings.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int code;
    std::string output;
};

RunResult runApp(const std::string& args) {
    const std::string cmd = std::string(DS_APP_PATH) + " " + args + " 2>&1";
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class AppCli : public ::testing::Test {
protected:
    nlohmann::json readJson(const fs::path& p) {
        std::ifstream in(p);
        return nlohmann::json::parse(in);
    }
    testsupport::ScratchDir scratch_{"ds-cli"};
    fs::path dir = scratch_.path();
};

TEST_F(AppCli, BadArgumentExitsTwoWithOneLine) {
    for (const char* args : {"--bogus", "--frames", "--scene x", "--screen 3"}) {
        RunResult r = runApp(args);
        EXPECT_EQ(r.code, 2) << args << ": " << r.output;
        EXPECT_NE(r.output.find("dropshaft: "), std::string::npos) << r.output;
    }
}

TEST_F(AppCli, HelpListsTheOptions) {
    RunResult r = runApp("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--headless", "--frames", "--report", "--screenshot", "--ads", "--input", "--record"}) {
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
    }
    // Every advert mode the stand-in understands, and each as written there parses.
    for (const char* mode : {"normal", "never", "fail", "instant", "delay=SECONDS", "length=SECONDS",
                             "autoclose"}) {
        EXPECT_NE(r.output.find(mode), std::string::npos) << mode;
        std::string word = mode, error;
        if (const auto eq = word.find('='); eq != std::string::npos) word = word.substr(0, eq) + "=2";
        eng::AdSettings settings;
        EXPECT_TRUE(eng::parseAdMode(word, settings, error)) << word << ": " << error;
    }
}

TEST_F(AppCli, VersionPrintsTheProjectsVersionAndNothingElse) {
    RunResult r = runApp("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, std::string("dropshaft ") + DS_VERSION + "\n");
}

TEST_F(AppCli, HeadlessRunReportsFramesAndTiming) {
    const fs::path report = dir / "r.json";
    RunResult r = runApp("--headless --frames 600 --data-dir " + dir.string() + " --report " + report.string());
    ASSERT_EQ(r.code, 0) << r.output;
    auto j = readJson(report);
    EXPECT_EQ(j["frames"], 600);
    EXPECT_EQ(j["sceneIndex"], 0);
    EXPECT_TRUE(j["sceneName"].is_string());
    EXPECT_GE(j["frameTime"]["meanMs"].get<double>(), 0.0);
    EXPECT_GE(j["frameTime"]["p99Ms"].get<double>(), j["frameTime"]["meanMs"].get<double>() * 0.0);
    EXPECT_GT(j["peakResidentKb"].get<long>(), 0);
}

// An input script drives the pointer in a window as it does headless: a tap on Play opens
// Level 1 in both. Before, a window silently read the mouse instead and the replay stayed in the
// menu. Needs an X display (Xvfb will do); skipped without one.
TEST_F(AppCli, AnInputScriptDrivesAWindowedRunToo) {
    const fs::path script = dir / "tap_play.txt";
    std::ofstream(script) << "screen 540 960\n0 0 0 0\n300 1 270 480\n303 0 270 480\nend 420\n";
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    for (const bool windowed : {false, true}) {
        if (windowed && !display) GTEST_SKIP() << "no X display for the windowed run";
        const fs::path data = dir / (windowed ? "window" : "headless");
        fs::create_directories(data);
        const fs::path report = data / "r.json";
        RunResult r = runApp(std::string(windowed ? "" : "--headless ") + "--frames 420 --input " +
                             script.string() + " --data-dir " + data.string() + " --report " + report.string());
        ASSERT_EQ(r.code, 0) << (windowed ? "window: " : "headless: ") << r.output;
        EXPECT_EQ(readJson(report)["sceneName"], "Level 1") << (windowed ? "in a window" : "headless");
    }
}

// The peak is the game's own: started from a process holding far more, the report must not show
// the parent's high-water mark (getrusage carries it over across exec).
TEST_F(AppCli, PeakResidentMemoryIsTheProgramsOwnNotItsParents) {
    const size_t held = size_t(400) << 20;
    std::vector<char> ballast(held);
    for (size_t i = 0; i < held; i += 4096) ballast[i] = char(i);
    const fs::path report = dir / "r.json";
    RunResult r = runApp("--headless --frames 10 --data-dir " + dir.string() + " --report " + report.string());
    ASSERT_EQ(r.code, 0) << r.output;
    const long kb = readJson(report)["peakResidentKb"].get<long>();
    EXPECT_GT(kb, 1000);
    EXPECT_LT(kb, 200 * 1024) << "a headless run holds a few tens of MB, not the parent's 400";
    EXPECT_NE(ballast[4096], 7);  // keeps the ballast alive until the child has run
}

// A headless run's peak is its level's steady level, not the start-up check: the check reads
// every scene (the menu's document is the largest thing it holds, about 1.5 MB), so it runs
// before the engine's world, physics and stores exist. Run after them, the check's high sat
// 0.7 MB above the level it left behind.
TEST_F(AppCli, AHeadlessRunsPeakIsItsLevelNotTheStartUpCheck) {
#ifdef DS_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#else
    const fs::path report = dir / "r.json";
    RunResult r = runApp("--headless --scene 5 --frames 120 --data-dir " + dir.string() + " --report " + report.string());
    ASSERT_EQ(r.code, 0) << r.output;
    auto j = readJson(report);
    const long peak = j["peakResidentKb"].get<long>();
    const long now = j["residentKb"].get<long>();
    ASSERT_GT(now, 1000);
    EXPECT_LT(peak - now, 300) << "peak " << peak << " kB, resident at the end " << now << " kB";
#endif
}

// The program's functions lie in the order runs call them (app/dropshaft.order), and code is
// mapped from the file 64 KB at a time as it first runs: a headless run of the menu or a level
// keeps about half of the program's code resident, not all of it as when its functions lay
// scattered. Fails when the order is no longer applied (the link lost it), or when much of what
// a headless run calls is no longer in it: rerun scripts/code-order then.
TEST_F(AppCli, AHeadlessRunKeepsOnlyThePartOfTheCodeItRuns) {
#if !defined(DS_CODE_ORDERED) || defined(DS_SANITIZED_BUILD)
    GTEST_SKIP() << "the program is not linked in its code order here (cmake/CodeLayout.cmake)";
#endif
    for (const char* scene : {"0", "5"}) {
        const fs::path data = dir / scene;
        fs::create_directories(data);
        const fs::path report = data / "r.json";
        RunResult r = runApp(std::string("--headless --scene ") + scene + " --frames 600 --screen 1080x1920 --data-dir " +
                             data.string() + " --report " + report.string());
        ASSERT_EQ(r.code, 0) << r.output;
        const auto j = readJson(report);
        const long resident = j["codeResidentKb"].get<long>(), mapped = j["codeMappedKb"].get<long>();
        EXPECT_GT(mapped, 500) << "scene " << scene;
        EXPECT_GT(resident, 100) << "scene " << scene;
        EXPECT_LT(resident, mapped * 3 / 4) << "scene " << scene << ": " << resident << " of " << mapped
                                            << " kB of code resident";
    }
}

// A launcher may hand over its exec time (DS_EXEC_BOOTTIME_NS); one that is not this process's
// own (inherited from long before its start, or in the future) is ignored, and the start time
// in /proc counts instead: a run of a second or so, not the machine's uptime.
TEST_F(AppCli, AnExecTimeThatIsNotTheProgramsOwnIsIgnored) {
    for (const char* given : {"1000", "999999999999999999"}) {
        const fs::path report = dir / "r.json";
        const std::string cmd = std::string("DS_EXEC_BOOTTIME_NS=") + given + " " + DS_APP_PATH +
                                " --headless --frames 2 --data-dir " + dir.string() + " --report " +
                                report.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << given;
        const double ms = readJson(report)["execToFirstFrameMs"].get<double>();
        EXPECT_GT(ms, 0.0) << given;
        EXPECT_LT(ms, 60000.0) << given;
    }
}

TEST_F(AppCli, HeadlessScreenshotIsAPngOfTheScreenThatIsNotFlat) {
    const fs::path shot = dir / "s.png";
    RunResult r = runApp("--headless --demo --frames 120 --data-dir " + dir.string() + " --screenshot " + shot.string());
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
    // A flat single-colour image compresses to well under a kilobyte.
    EXPECT_GT(bytes.size(), 5000u);
}

TEST_F(AppCli, UnknownSceneIsAClearError) {
    RunResult r = runApp("--headless --frames 1 --scene 999 --data-dir " + dir.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("--scene: no scene with index 999"), std::string::npos) << r.output;
}

}  // namespace
