// Easing curves: values at and between keys, clamping, tangents, and reading them from scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/Json.h"
#include "engine/render/EasingCurve.h"
#include "engine/render/EasingCurveField.h"
#include "engine/scene/LoadContext.h"

namespace {

using eng::CurveKey;
using eng::EasingCurve;

TEST(EasingCurve, HitsKeysHoldsEndsAndIsEmptySafe) {
    const EasingCurve c({{0.0f, 1.0f}, {0.25f, 0.2f}, {0.5f, 1.0f}});
    EXPECT_FLOAT_EQ(c.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(0.25f), 0.2f);
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(-3.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(9.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.startTime(), 0.0f);
    EXPECT_FLOAT_EQ(c.endTime(), 0.5f);
    EXPECT_FLOAT_EQ(EasingCurve().evaluate(0.3f), 0.0f);
    const EasingCurve single({{2.0f, 7.0f}});
    EXPECT_FLOAT_EQ(single.evaluate(0.0f), 7.0f);
    EXPECT_FLOAT_EQ(single.evaluate(5.0f), 7.0f);
}

TEST(EasingCurve, SmoothBetweenKeys) {
    // A middle key gets the slope between its neighbours: a rising curve keeps rising through it
    // without a kink, and stays between the neighbouring values.
    const EasingCurve c({{0, 0}, {1, 1}, {2, 3}});
    float prev = c.evaluate(0.0f);
    for (int i = 1; i <= 200; ++i) {
        const float v = c.evaluate(i * 0.01f);
        EXPECT_GT(v, prev) << "at " << i * 0.01f;
        prev = v;
    }
    const float h = 1e-3f;
    const float left = (c.evaluate(1.0f) - c.evaluate(1.0f - h)) / h;
    const float right = (c.evaluate(1.0f + h) - c.evaluate(1.0f)) / h;
    EXPECT_NEAR(left, 1.5f, 0.01f);
    EXPECT_NEAR(right, 1.5f, 0.01f);
    // Unsorted input is sorted.
    const EasingCurve shuffled({{2, 3}, {0, 0}, {1, 1}});
    EXPECT_FLOAT_EQ(shuffled.evaluate(0.5f), c.evaluate(0.5f));
}

TEST(EasingCurve, GivenTangentsAndPresets) {
    const EasingCurve lin = EasingCurve::linear(0, 0, 2, 1);
    EXPECT_NEAR(lin.evaluate(0.5f), 0.25f, 1e-5f);
    EXPECT_NEAR(lin.evaluate(1.5f), 0.75f, 1e-5f);
    const EasingCurve ease = EasingCurve::easeInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(ease.evaluate(0.1f), 0.1f);  // slow start
    EXPECT_GT(ease.evaluate(0.9f), 0.9f);  // slow end
    // A steep out-tangent overshoots a flat pair of keys.
    const EasingCurve bump({{0, 0, 0.0f, 4.0f}, {1, 0, 0.0f, 0.0f}});
    EXPECT_GT(bump.evaluate(0.3f), 0.3f);
}

bool readCurve(const char* text, EasingCurve& out, std::string& error) {
    eng::LoadContext ctx("test.json", "/assets");
    const bool ok = eng::FieldCodec<EasingCurve>::read(nlohmann::json::parse(text), out, ctx);
    error = ctx.error();
    return ok;
}

TEST(EasingCurveField, ReadsKeyListsAndRefusesBadOnes) {
    EasingCurve c;
    std::string error;
    ASSERT_TRUE(readCurve("[[0, 0], [1, 1, 0, 0]]", c, error)) << error;
    // Leaves the first key at the slope towards its neighbour (1), arrives flat: the Hermite
    // blend at the middle is 1/8 + 1/2.
    EXPECT_NEAR(c.evaluate(0.5f), 0.625f, 1e-5f);
    ASSERT_TRUE(readCurve(R"({"keys": [{"time": 0, "value": 2}, {"time": 1, "value": 4}]})", c, error)) << error;
    EXPECT_FLOAT_EQ(c.evaluate(1.0f), 4.0f);

    struct Bad {
        const char* json;
        const char* message;
    };
    const Bad bad[] = {
        {"[[0, 1, 2]]", "a key is [time, value]"},
        {"[[1, 0], [0, 1]]", "key times must not decrease"},
        {"[[0, \"x\"]]", "expected a number"},
        {"{\"points\": []}", "unknown key"},
        {"5", "expected a list of curve keys"},
        {"[{\"time\": 0}]", "needs a time and a value"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.json);
        EXPECT_FALSE(readCurve(b.json, c, error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
        EXPECT_NE(error.find("test.json"), std::string::npos) << error;
    }
}

}  // namespace
