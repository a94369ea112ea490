#pragma once
// Turns a Score into 16-bit samples at 44.1 kHz.
//
// A loop is exactly round(loop beats * seconds per beat * rate) frames long. Notes that ring
// past its end wrap round to its start, and the echo and reverb are run over the loop until they
// settle, so the last sample leads into the first as smoothly as any two inside the loop.
// One-shots get short fades at both ends and are normalised like loops.
#include <cstdint>
#include <vector>

#include "Score.h"

namespace synth {

inline constexpr int kSampleRate = 44100;

struct Rendered {
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
};

Rendered render(const Score& score);

}  // namespace synth
