#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace app {

size_t FrameTimes::bucketOf(float ms) {
    if (!(ms > kSmallestMs)) return 0;  // also NaN
    const double steps = std::ceil(std::log(static_cast<double>(ms) / kSmallestMs) / std::log(kGrowth));
    return std::min(static_cast<size_t>(std::max(steps, 0.0)), kBuckets - 1);
}

double FrameTimes::upperEdge(size_t bucket) {
    return kSmallestMs * std::pow(kGrowth, static_cast<double>(bucket));
}

void FrameTimes::add(float ms) {
    if (!(ms >= 0.0f)) ms = 0.0f;
    size_t b = bucketOf(ms);
    // Rounding in the logarithm must not put a value above its bucket's edge.
    while (b + 1 < kBuckets && upperEdge(b) < ms) ++b;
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
        return b + 1 == kBuckets ? max_ : std::min(static_cast<float>(upperEdge(b)), max_);
    }
    return max_;
}

}  // namespace app
