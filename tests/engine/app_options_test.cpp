// The program's command line: every option, and the one-line errors for bad arguments.
#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

// The list starts at the first option, with no program name before it. Options that take a value
// and bare flags are mixed, so a flag that swallowed its neighbour would upset the fields checked
// after it.
TEST(AppOptions, ReadsEveryOption) {
    auto r = app::parseOptions({"--scene", "3", "--headless", "--frames", "600", "--seed", "42", "--data-dir", "/tmp/d",
                                "--input", "in.txt", "--record", "rec.txt", "--report", "r.json", "--screenshot",
                                "s.png", "--ads", "never", "--screen", "1080x1920", "--dev"});
    // Stops here on an error, as the fields below would then say nothing useful.
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_EQ(o.scene, 3);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 600);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.inputScript, "in.txt");
    EXPECT_EQ(o.recordFile, "rec.txt");
    EXPECT_EQ(o.reportFile, "r.json");
    EXPECT_EQ(o.screenshotFile, "s.png");
    EXPECT_EQ(o.adsMode, "never");
    EXPECT_EQ(o.screenWidth, 1080);
    EXPECT_EQ(o.screenHeight, 1920);
    EXPECT_TRUE(o.dev);
}

TEST(AppOptions, BadArgumentsGiveOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    // A following option is not taken as a value, so "--seed --headless" lacks one, while "-5" is
    // taken and then refused as a number. "1x" shows that trailing characters are refused, and
    // "10x10" that a well-formed size can still be turned down.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames expects a number"},
        {{"--frames", "-5"}, "--frames expects a number"},
        {{"--scene", "1x"}, "--scene expects a scene index"},
        {{"--seed", "--headless"}, "--seed needs a value"},
        {{"--screen", "100"}, "--screen expects WIDTHxHEIGHT"},
        {{"--screen", "10x10"}, "--screen expects WIDTHxHEIGHT"},
    };
    for (const auto& c : cases) {
        auto r = app::parseOptions(c.args);
        // An empty error fails here too, so arguments wrongly accepted are caught.
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

}  // namespace
