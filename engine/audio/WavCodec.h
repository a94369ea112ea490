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

// Where a file's samples are and what they are, from its chunk headers.
struct WavLayout {
    int sampleRate = 0;
    int channels = 0;
    uint64_t dataOffset = 0;  // bytes from the start of the file
    uint64_t dataBytes = 0;

    size_t frameCount() const { return channels > 0 ? size_t(dataBytes / 2 / uint64_t(channels)) : 0; }
};

class WavCodec {
public:
    // Decodes a complete file image. On failure returns false and sets error to a readable
    // reason; out is left untouched.
    static bool decode(const std::vector<uint8_t>& bytes, PcmBuffer& out, std::string& error);
    static std::vector<uint8_t> encode(const PcmBuffer& pcm);

    // Reads the samples straight into out (the file is not held in memory a second time).
    static bool readFile(const std::string& path, PcmBuffer& out, std::string& error);
    // Reads and checks only the chunk headers, as readFile would, without the samples.
    static bool readLayout(const std::string& path, WavLayout& out, std::string& error);
    // The samples a layout of that file describes. False with "path: reason" if the file can
    // no longer be read as it was.
    static bool readSamples(const std::string& path, const WavLayout& layout, std::vector<int16_t>& out,
                            std::string& error);
    static bool writeFile(const std::string& path, const PcmBuffer& pcm, std::string& error);
};

}  // namespace eng
