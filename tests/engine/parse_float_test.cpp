// parseWholeFloat reads what std::from_chars reads, on every standard library (the web build's
// has no floating-point from_chars and reads with strtof, kept to the same texts).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/ParseFloat.h"

TEST(ParseWholeFloat, ReadsAWholeNumberAndNothingElse) {
    struct Case {
        std::string text;
        std::optional<float> want;
    };
    const Case cases[] = {
        {"1.5", 1.5f},   {"-2", -2.0f},     {"0", 0.0f},        {"1e3", 1000.0f}, {".25", 0.25f},
        {"", std::nullopt},  {" 1", std::nullopt}, {"1 ", std::nullopt},   {"+1", std::nullopt},
        {"0x10", std::nullopt}, {"-0x1p3", std::nullopt}, {"1.5x", std::nullopt}, {"abc", std::nullopt},
        {"-", std::nullopt}, {"- 1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const std::optional<float> got = eng::parseWholeFloat(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_FLOAT_EQ(*got, *c.want);
    }
}
