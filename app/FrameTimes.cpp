#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// The upper edge of each bucket, kSmallestMs * kGrowth^b (the last is never used as one).
constexpr std::array<float, FrameTimes::kBuckets> kEdges = [] {
    std::array<float, FrameTimes::kBuckets> edges{};
    double edge = FrameTimes::kSmallestMs;
    for (float& e : edges) {
        e = static_cast<float>(edge);
        edge *= FrameTimes::kGrowth;
    }
    return edges;
}();
}  // namespace

// The first bucket whose upper edge is at or above ms: bucket b holds (edge b-1, edge b].
size_t FrameTimes::bucketOf(float ms) {
    if (!(ms > kSmallestMs)) return 0;  // also NaN
    const auto it = std::lower_bound(kEdges.begin() + 1, kEdges.end() - 1, ms);
    return static_cast<size_t>(it - kEdges.begin());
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
        return b + 1 == kBuckets ? max_ : std::min(kEdges[b], max_);
    }
    return max_;
}

}  // namespace app
