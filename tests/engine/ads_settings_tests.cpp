// Reading the advertising settings: the stand-in's mode text and the game identifier.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/ads/AdGameId.h"
#include "engine/ads/AdSettings.h"
#include "engine/core/Log.h"
#include "support/scratch_dir.h"

using eng::AdMode;
using eng::AdSettings;
using eng::LogLevel;

namespace {

// Each row gives the complete expected result, so options the text does not name are checked
// against their defaults too. Times are in seconds.
struct GoodMode {
    const char* text;
    AdMode mode;
    float delay;
    float rewarded;
    float interstitial;
    bool autoClose;
};

TEST(ParseAdMode, AcceptsModesAndSettings) {
    // An explicit delay beats the zero delay of "instant" whichever comes first, while the short
    // lengths stay at 0.5. "length" sets both kinds of advert. Case and spaces do not matter, and
    // the same mode may be named twice.
    const GoodMode cases[] = {
        {"normal", AdMode::Normal, 1.5f, 5.0f, 5.0f, false},
        {"never", AdMode::Never, 1.5f, 5.0f, 5.0f, false},
        {"fail", AdMode::Fail, 1.5f, 5.0f, 5.0f, false},
        {"instant", AdMode::Instant, 0.0f, 0.5f, 0.5f, false},
        {"delay=3.5", AdMode::Normal, 3.5f, 5.0f, 5.0f, false},
        {"delay=0", AdMode::Normal, 0.0f, 5.0f, 5.0f, false},
        {" Instant , delay=2 ", AdMode::Instant, 2.0f, 0.5f, 0.5f, false},
        {"delay=2,instant", AdMode::Instant, 2.0f, 0.5f, 0.5f, false},
        {"fail,length=1.25,autoclose", AdMode::Fail, 1.5f, 1.25f, 1.25f, true},
        {"NEVER", AdMode::Never, 1.5f, 5.0f, 5.0f, false},
        {"normal,normal", AdMode::Normal, 1.5f, 5.0f, 5.0f, false},
        {"delay = 4", AdMode::Normal, 4.0f, 5.0f, 5.0f, false},
    };
    for (const GoodMode& c : cases) {
        SCOPED_TRACE(c.text);
        // Start from settings unlike the defaults: the text alone decides the behaviour.
        AdSettings settings;
        // "delay=3.5" names no mode, so it must bring Never back to Normal; likewise a text
        // without a delay must replace 99 with 1.5.
        settings.mode = AdMode::Never;
        settings.readyDelay = 99.0f;
        settings.rewardedLength = 99.0f;
        settings.autoClose = true;
        settings.placements = {{"rewardedVideo", eng::PlacementKind::Rewarded}};
        // Success has to clear an old message, so callers may reuse the string.
        std::string error = "stale";
        ASSERT_TRUE(eng::parseAdMode(c.text, settings, error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(settings.mode, c.mode);
        EXPECT_FLOAT_EQ(settings.readyDelay, c.delay);
        EXPECT_FLOAT_EQ(settings.rewardedLength, c.rewarded);
        EXPECT_FLOAT_EQ(settings.interstitialLength, c.interstitial);
        EXPECT_EQ(settings.autoClose, c.autoClose);
        EXPECT_EQ(settings.placements.size(), 1u) << "placements are kept";
    }
}

TEST(ParseAdMode, RejectsBadTextAndLeavesTheSettingsAlone) {
    struct Bad {
        const char* text;
        // A fragment the message must contain. Where it is in quotes, the message has to repeat
        // the whole offending entry.
        const char* mentions;
    };
    // "inf" and "nan" are refused though number parsers commonly accept them, and 1e99 is beyond
    // float's range of about 3.4e38. A stray comma counts as an empty entry, and a semicolon does
    // not separate entries.
    const Bad cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"sometimes", "'sometimes'"},
        {"normal,", "empty entry"},
        {",never", "empty entry"},
        {"never,fail", "choose one"},
        {"delay=", "'delay='"},
        {"delay=abc", "'delay=abc'"},
        {"delay=-1", "0 or more"},
        {"delay=inf", "'delay=inf'"},
        {"delay=nan", "'delay=nan'"},
        {"delay=1.5x", "'delay=1.5x'"},
        {"delay=1e99", "'delay=1e99'"},
        {"length=-0.5", "'length=-0.5'"},
        {"delay=1,delay=2", "twice"},
        {"speed=2", "'speed=2'"},
        {"instant;never", "'instant;never'"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        AdSettings settings;
        // "delay=1,delay=2" starts with a sound entry and fails on the second, yet the delay must
        // stay 7 and not become 1: nothing may be stored until the whole text is accepted.
        settings.mode = AdMode::Fail;
        settings.readyDelay = 7.0f;
        std::string error;
        EXPECT_FALSE(eng::parseAdMode(c.text, settings, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(settings.mode, AdMode::Fail);
        EXPECT_EQ(settings.readyDelay, 7.0f);
    }
}

class AdGameId : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets just the path. No file exists until a test calls writeSettings(), which is how the
        // missing file case is reached.
        settingsPath = (dir / "settings.json").string();
    }
    // The temporary stream replaces any earlier content and closes at the end of the statement, so
    // the text is on disk before the next line reads it.
    void writeSettings(const std::string& text) { std::ofstream(settingsPath) << text; }

    // Must stay above dir, which is initialized from it: members are set up in the order they are
    // declared.
    testsupport::ScratchDir scratch_{"ds-adgameid"};
    std::filesystem::path dir = scratch_.path();
    std::string settingsPath;
    eng::LogCapture log;
};

TEST_F(AdGameId, TheEnvironmentComesFirstThenTheSettingsFile) {
    writeSettings(R"({"adGameId": "5550123", "other": 1})");
    EXPECT_EQ(eng::adGameIdFromSettings({{"DROPSHAFT_AD_GAME_ID", "98765"}}, settingsPath),
              "98765");
    EXPECT_EQ(eng::adGameIdFromSettings({}, settingsPath), "5550123");
    EXPECT_EQ(eng::adGameIdFromSettings({{"DROPSHAFT_AD_GAME_ID", ""}}, settingsPath), "5550123")
        << "an empty variable counts as unset";
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(AdGameId, WithNothingSetThePlaceholderIsUsedQuietly) {
    // Three quiet cases in turn: a file that does not exist, an empty path, and a sound file
    // without the key. None of them is a mistake worth a warning.
    EXPECT_EQ(eng::adGameIdFromSettings({}, settingsPath), "0000000");
    EXPECT_EQ(eng::adGameIdFromSettings({}, ""), "0000000");
    writeSettings(R"({"volume": 3})");
    EXPECT_EQ(eng::adGameIdFromSettings({}, settingsPath), "0000000");
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(AdGameId, UnusableValuesAreSkippedWithAWarning) {
    struct Case {
        // Null means the variable is not set at all, unlike an empty or unusable value.
        const char* variable;
        const char* file;
        const char* expected;
        const char* warning;
    };
    // A bad variable does not end the search: "12ab" is warned about and the file's "4242" is
    // used. In the file the id must be a string of digits, so the bare number 4242 is refused as
    // well. In the last row both sources fail, and the warning looked for is the one about the
    // file.
    const Case cases[] = {
        {"12ab", R"({"adGameId": "4242"})", "4242", "DROPSHAFT_AD_GAME_ID"},
        {nullptr, R"({"adGameId": 4242})", "0000000", "decimal digits"},
        {nullptr, R"({"adGameId": "id-4242"})", "0000000", "decimal digits"},
        {nullptr, R"({"adGameId": "4242",)", "0000000", "parse error"},
        {nullptr, "[\"4242\"]", "0000000", "not an object"},
        {"x", "not json", "0000000", "settings.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this, a warning from an earlier row could satisfy the check of a later one.
        log.clear();
        writeSettings(c.file);
        std::map<std::string, std::string> env;
        if (c.variable) {
            env["DROPSHAFT_AD_GAME_ID"] = c.variable;
        }
        EXPECT_EQ(eng::adGameIdFromSettings(env, settingsPath), c.expected);
        EXPECT_TRUE(log.contains(c.warning, LogLevel::Warning));
    }
}

}  // namespace
