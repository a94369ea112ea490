#pragma once
// A float-to-float curve through keyframes, evaluated as cubic Hermite segments. Keys without
// tangents get smooth ones, Catmull-Rom style: the slope between the neighbouring keys (at the
// first and last key, the slope towards the only neighbour). Outside the keys' time range the
// curve holds the first or last key's value.
//
// Scene JSON: [[time, value], [time, value, inTangent, outTangent], ...] or
// {"keys": [...]} with the same key arrays.
#include <optional>
#include <vector>

namespace eng {

struct CurveKey {
    CurveKey() = default;
    CurveKey(float t, float v) : time(t), value(v) {}
    CurveKey(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}

    float time = 0.0f;
    float value = 0.0f;
    std::optional<float> inTangent;   // slope arriving at the key (value per second)
    std::optional<float> outTangent;  // slope leaving the key
};

class EasingCurve {
public:
    EasingCurve() = default;
    explicit EasingCurve(std::vector<CurveKey> keys) { setKeys(std::move(keys)); }
    // A straight line from (t0, v0) to (t1, v1).
    static EasingCurve linear(float t0, float v0, float t1, float v1);
    // Smooth start and end, zero slope at both keys.
    static EasingCurve easeInOut(float t0, float v0, float t1, float v1);

    // Keys are sorted by time; missing tangents are filled in.
    void setKeys(std::vector<CurveKey> keys);
    void addKey(float time, float value);
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    // The value at t (0 for an empty curve).
    float evaluate(float t) const;
    // Time of the first and last key (0 when empty).
    float startTime() const;
    float endTime() const;

private:
    struct Segment {
        float outSlope;
        float inSlope;
    };
    void computeTangents();
    std::vector<CurveKey> keys_;
    std::vector<Segment> slopes_;  // per key: resolved in and out slopes
};

}  // namespace eng
