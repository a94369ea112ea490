#pragma once
// Frame-time statistics in fixed memory, for the report: count, mean, maximum and percentiles.
// Percentiles come from a histogram of logarithmic buckets, each 1% wider than the last, from
// 1 microsecond to 100 seconds, so a session of any length keeps the same few kilobytes and
// adding a frame never allocates (a long session used to keep every frame's time). The buckets'
// edges are worked out when the program is built: adding a frame is a search among them, with
// no logarithm, so a run need not map the maths library's tables for it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

class FrameTimes {
public:
    void add(float ms);

    uint64_t count() const { return count_; }
    double meanMs() const { return count_ ? sum_ / static_cast<double>(count_) : 0.0; }
    float maxMs() const { return max_; }
    // The time that a fraction q of the frames took at most: the upper edge of the bucket where
    // the count reaches q (so at most 1% above the true value), never above the maximum.
    // 0 with no frames.
    float percentileMs(double q) const;

    static constexpr float kSmallestMs = 0.001f;  // everything below lands in the first bucket
    static constexpr double kGrowth = 1.01;        // each bucket's upper edge over the last one's
    static constexpr size_t kBuckets = 1853;        // up to 100 s; longer frames land in the last

private:
    static size_t bucketOf(float ms);

    std::array<uint32_t, kBuckets> buckets_{};
    uint64_t count_ = 0;
    double sum_ = 0.0;
    float max_ = 0.0f;
};

}  // namespace app
