/*
 * Evaluates a smooth curve through timed keys by cubic Hermite interpolation. setKeys sorts the
 * keys and computes one pair of slopes per key, and evaluate finds the segment around a time and
 * blends its two values and slopes. The slopes share their index with the keys, so a change to the
 * keys must be followed by computeTangents.
 */
#include "engine/render/EasingCurve.h"

#include <algorithm>

namespace eng {

// Equal slopes at both ends make the cubic a straight line: from (0, 0) to (2, 1) both are 0.5.
// Equal times would divide by zero, so the slope is then 0.
EasingCurve EasingCurve::linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return EasingCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// Flat slopes at both ends give a slow start and finish: from 0 to 1, a quarter of the way in time
// yields about 0.156.
EasingCurve EasingCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return EasingCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

void EasingCurve::setKeys(std::vector<CurveKey> keys) {
    keys_ = std::move(keys);
    // A stable sort keeps keys with the same time in the order they were given.
    std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    computeTangents();
}

void EasingCurve::addKey(float time, float value) {
    keys_.emplace_back(time, value);
    setKeys(std::move(keys_));
}

void EasingCurve::computeTangents() {
    const size_t n = keys_.size();
    slopes_.assign(n, {0.0f, 0.0f});
    auto slopeBetween = [this](size_t a, size_t b) {
        const float dt = keys_[b].time - keys_[a].time;
        return dt > 0.0f ? (keys_[b].value - keys_[a].value) / dt : 0.0f;
    };
    for (size_t i = 0; i < n; ++i) {
        float smooth = 0.0f;
        if (n >= 2) {
            if (i == 0) {
                smooth = slopeBetween(0, 1);
            } else if (i == n - 1) {
                smooth = slopeBetween(n - 2, n - 1);
            } else {
                // An inner key takes the slope between its neighbours: for (0, 0), (1, 2), (2, 2)
                // the middle slope is 1.
                smooth = slopeBetween(i - 1, i + 1);
            }
        }
        const CurveKey& k = keys_[i];
        // A tangent given for one side only serves both sides; the computed slope is used when
        // neither is given.
        slopes_[i].inSlope = k.inTangent.value_or(k.outTangent.value_or(smooth));
        slopes_[i].outSlope = k.outTangent.value_or(k.inTangent.value_or(smooth));
    }
}

float EasingCurve::startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
float EasingCurve::endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

float EasingCurve::evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // First key after t; the segment is [i-1, i].
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float v, const CurveKey& k) { return v < k.time; });
    // The two early returns leave t inside the key range, so i is at least 1 and both keys of the
    // segment exist.
    const size_t i = static_cast<size_t>(it - keys_.begin());
    const CurveKey& a = keys_[i - 1];
    const CurveKey& b = keys_[i];
    const float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // The slopes are per unit of time while s runs from 0 to 1, so they are multiplied by the
    // segment's length.
    return h00 * a.value + h10 * dt * slopes_[i - 1].outSlope + h01 * b.value + h11 * dt * slopes_[i].inSlope;
}

}  // namespace eng
