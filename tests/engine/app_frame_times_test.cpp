// The report's frame-time statistics: exact count, mean and maximum, and percentiles within one
// bucket (1%) above the exact value and never above the maximum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "app/FrameTimes.h"

namespace {

// The exact percentile the report used to compute from every frame's time.
float exactPercentile(std::vector<float> v, double q) {
    std::sort(v.begin(), v.end());
    // Nearest-rank percentile: the product rounds up to a rank counted from 1, so 1000 samples at
    // q 0.5 give rank 500, index 499.
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    // A q of 0 gives rank 0, which maps to index 0 because subtracting 1 from an unsigned zero
    // would wrap. The list must not be empty, since size() - 1 would wrap too.
    return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

TEST(FrameTimes, NothingAddedReadsZero) {
    app::FrameTimes t;
    EXPECT_EQ(t.count(), 0u);
    EXPECT_EQ(t.meanMs(), 0.0);
    EXPECT_EQ(t.maxMs(), 0.0f);
    EXPECT_EQ(t.percentileMs(0.99), 0.0f);
}

TEST(FrameTimes, PercentilesStayWithinOneBucketOfTheExactValue) {
    // The fixed seed gives the same spread on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    struct Case {
        const char* what;
        std::vector<float> samples;
    };
    std::vector<Case> cases;
    cases.push_back({"one frame", {0.25f}});
    cases.push_back({"all the same", std::vector<float>(1000, 0.05f)});
    cases.push_back({"below the smallest bucket", {0.0f, 0.0001f, 0.0005f, 0.0f}});
    cases.push_back({"one long frame among short ones", std::vector<float>(999, 0.04f)});
    // Of these 1000 samples only q 1.0 reaches the long frame; 0.99 must still answer about 0.04.
    cases.back().samples.push_back(24.0f);
    cases.push_back({"beyond the last bucket", {0.5f, 250000.0f}});
    std::vector<float> spread;
    std::lognormal_distribution<float> frame(std::log(0.06f), 0.8f);
    for (int i = 0; i < 20000; ++i) spread.push_back(frame(rng));
    cases.push_back({"a spread like real frames", spread});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::FrameTimes t;
        double sum = 0.0;
        for (float s : c.samples) {
            t.add(s);
            sum += s;
        }
        EXPECT_EQ(t.count(), c.samples.size());
        // The tolerance grows with the sum, as rounding error does in a large total.
        EXPECT_NEAR(t.meanMs(), sum / static_cast<double>(c.samples.size()), 1e-9 * std::max(1.0, sum));
        EXPECT_EQ(t.maxMs(), *std::max_element(c.samples.begin(), c.samples.end()));
        for (double q : {0.0, 0.5, 0.9, 0.99, 1.0}) {
            SCOPED_TRACE(q);
            const float exact = exactPercentile(c.samples, q);
            const float got = t.percentileMs(q);
            EXPECT_LE(got, t.maxMs());
            // Below kSmallestMs the exact value is the floor; above it this check asks only for
            // kSmallestMs, and the branch below is stricter.
            EXPECT_GE(got, std::min(exact, app::FrameTimes::kSmallestMs) - 1e-9f);
            if (exact >= app::FrameTimes::kSmallestMs) {
                EXPECT_GE(got, exact * (1.0f - 1e-6f));
                // The answer may lie above the exact value by one growth factor at most; the 1e-6
                // absorbs float rounding.
                EXPECT_LE(got, exact * static_cast<float>(app::FrameTimes::kGrowth) * (1.0f + 1e-6f));
            } else {
                EXPECT_LE(got, app::FrameTimes::kSmallestMs);
            }
        }
    }
}

}  // namespace
