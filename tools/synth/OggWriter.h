#pragma once
// Encodes interleaved 16-bit samples as an Ogg Vorbis file (libvorbisenc, variable bit rate).
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// quality: libvorbis's VBR quality, -0.1 (smallest) to 1.0. The stream's last granule position
// is the exact frame count, so a decoder returns exactly the frames that were written.
bool writeOgg(const std::string& path, int sampleRate, int channels, const std::vector<int16_t>& samples,
              float quality, std::string& error);

}  // namespace synth
