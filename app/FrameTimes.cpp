#include "app/FrameTimes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace app {

namespace {
// Bucket b >= 1 holds the positive floats whose bits, less one, share their top 16 bits (sign,
// exponent, 7 mantissa bits) with kFirst + b - 1: the floats in (edge(b - 1), edge(b)].
constexpr uint32_t kFirst = std::bit_cast<uint32_t>(FrameTimes::kSmallestMs) >> 16;
}  // namespace

size_t FrameTimes::bucketOf(float ms) {
    if (!(ms > kSmallestMs)) return 0;  // also NaN
    const uint32_t top = (std::bit_cast<uint32_t>(ms) - 1) >> 16;
    return std::min(static_cast<size_t>(top - kFirst) + 1, kBuckets - 1);
}

float FrameTimes::upperEdge(size_t bucket) {
    if (bucket == 0) return kSmallestMs;
    return std::bit_cast<float>(static_cast<uint32_t>(kFirst + bucket) << 16);
}

void FrameTimes::add(float ms) {
    if (!(ms >= 0.0f)) ms = 0.0f;
    const size_t b = bucketOf(ms);
    if (buckets_[b] != UINT32_MAX) ++buckets_[b];
    ++count_;
    sum_ += ms;
    max_ = std::max(max_, ms);
}

float FrameTimes::percentileMs(double q) const {
    if (count_ == 0) return 0.0f;
    uint64_t total = 0;
    for (uint32_t c : buckets_) total += c;
    const auto wanted = static_cast<uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(total)));
    uint64_t seen = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        seen += buckets_[b];
        if (seen < std::max<uint64_t>(wanted, 1)) continue;
        // The last bucket has no upper edge: everything past 100 s reads as the maximum.
        return b + 1 == kBuckets ? max_ : std::min(upperEdge(b), max_);
    }
    return max_;
}

}  // namespace app
