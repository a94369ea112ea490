/*
 * Turns a 64-bit seed into a repeatable stream of draws: each draw helper takes one step of
 * nextU64, so the same seed and the same order of calls give the same results.
 */
#include "engine/core/Random.h"

namespace eng {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    uint64_t s = seed;
    // Each call advances s, so the two words come from different inputs and cannot both be zero, a
    // state the generator would never leave.
    state_[0] = splitmix(s);
    state_[1] = splitmix(s);
}

// xorshift128+: fast, small state, good enough for gameplay draws.
uint64_t Random::nextU64() {
    uint64_t s1 = state_[0];
    const uint64_t s0 = state_[1];
    state_[0] = s0;
    s1 ^= s1 << 23;
    state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return state_[1] + s0;
}

float Random::range(float lo, float hi) {
    if (hi < lo) {
        float t = lo;
        lo = hi;
        hi = t;
    }
    // 24 random bits over [0, 2^24 - 1] divided by 2^24 - 1 reaches both ends exactly.
    const uint32_t bits = static_cast<uint32_t>(nextU64() >> 40);
    const float unit = static_cast<float>(bits) / 16777215.0f;
    float v = lo + (hi - lo) * unit;
    // Rounding in the sum can land just above hi.
    return v > hi ? hi : v;
}

int Random::rangeInt(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    return lo + static_cast<int>(nextU64() % span);
}

}  // namespace eng
