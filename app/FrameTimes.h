#pragma once
// Frame-time statistics in fixed memory, for the report: count, mean, maximum and percentiles.
// Percentiles come from a histogram of buckets under 1% wide, from 1 microsecond to 100 seconds,
// so a session of any length keeps the same few kilobytes and adding a frame never allocates (a
// long session used to keep every frame's time). A bucket is a run of floats sharing their
// exponent and top 7 mantissa bits (128 buckets an octave, each at most 1/128 wider than the
// last): the bucket of a time and its edge come from the float's bits, with no logarithm, so a
// run that measures frames need not map the maths library's tables.
#include <array>
#include <bit>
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
    // the count reaches q (so at most 1/128 above the true value), never above the maximum.
    // 0 with no frames.
    float percentileMs(double q) const;

    static constexpr float kSmallestMs = 0.001f;  // everything below lands in the first bucket
    static constexpr double kGrowth = 1.0 + 1.0 / 128;  // at most each bucket's edge over the last one's
    static constexpr float kLargestMs = 100000.0f;     // longer frames land in the last bucket
    static constexpr size_t kBuckets =
        (std::bit_cast<uint32_t>(kLargestMs) >> 16) - (std::bit_cast<uint32_t>(kSmallestMs) >> 16) + 2;

private:
    static size_t bucketOf(float ms);
    static float upperEdge(size_t bucket);

    std::array<uint32_t, kBuckets> buckets_{};
    uint64_t count_ = 0;
    double sum_ = 0.0;
    float max_ = 0.0f;
};

}  // namespace app
