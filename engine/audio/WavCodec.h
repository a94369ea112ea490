#pragma once
// Reads and writes 16-bit PCM RIFF/WAVE data. Kept free of other engine code so the build-time
// sound synthesiser can compile it on its own.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// Interleaved 16-bit samples.
struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t frameCount() const { return channels > 0 ? samples.size() / channels : 0; }
};

class WavCodec {
public:
    // Decodes a complete file image. On failure returns false and sets error to a readable
    // reason; out is left untouched.
    static bool decode(const std::vector<uint8_t>& bytes, PcmBuffer& out, std::string& error);
    static std::vector<uint8_t> encode(const PcmBuffer& pcm);

    static bool readFile(const std::string& path, PcmBuffer& out, std::string& error);
    static bool writeFile(const std::string& path, const PcmBuffer& pcm, std::string& error);
};

}  // namespace eng
