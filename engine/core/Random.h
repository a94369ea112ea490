#pragma once
// Seedable random generator. The world holds two: the gameplay one (platform x, ice, intervals,
// advert draws) and a cosmetic one (particles, sound variance), so a replayed input reproduces a
// run whatever the cosmetic effects drew.
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t nextU64();
    // Uniform in [lo, hi], both bounds included (hi may be below lo; the bounds swap).
    float range(float lo, float hi);
    // Uniform integer in [lo, hi), like an index draw.
    int rangeInt(int lo, int hiExclusive);
    // Uniform in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    uint64_t seed_ = 1;
    uint64_t state_[2] = {0, 0};
};

}  // namespace eng
