/*
 * Turns 16-bit mono or stereo PCM in RIFF/WAVE form into sample buffers and back. Reading goes
 * through findLayout, which walks the chunk headers and yields a WavLayout saying where the
 * samples lie; decode hands it a complete image, while readHeaders hands it a growing prefix of a
 * file. readFile takes the layout first and then the samples, and readSamples parses the headers
 * again to confirm that layout before using its offsets. Results are built in locals and moved to
 * the caller's buffer only on success.
 */
#include "engine/audio/WavCodec.h"
#include "engine/core/PlainFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace eng {
namespace {

// Each byte is widened before its shift, because a plain uint8_t is promoted to int and a high
// byte shifted by 24 could reach the sign bit. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void putU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void putU16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void putTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

bool tagIs(const uint8_t* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;


// Walks the chunks of a file of fileSize bytes of which the first `have` are in d, up to the
// data chunk. Sets needMore when a header lies beyond what is at hand.
bool findLayout(const uint8_t* d, size_t have, uint64_t fileSize, WavLayout& out, std::string& error,
                bool& needMore) {
    needMore = false;
    const uint64_t size = fileSize;
    if (have < 12 || !tagIs(d, "RIFF") || !tagIs(d + 8, "WAVE")) {
        // Too few bytes is an error only when the file itself is that short; otherwise the caller
        // is asked for a longer prefix.
        if (have < 12 && fileSize >= 12) {
            needMore = true;
            return false;
        }
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t blockAlign = 0;
    uint64_t pos = 12;
    // size ends the walk, so fewer than eight trailing bytes are ignored, while have only limits
    // what can be looked at in this call.
    while (pos + 8 <= size) {
        if (pos + 8 > have) {
            needMore = true;
            return false;
        }
        const uint8_t* chunk = d + pos;
        const uint32_t chunkSize = readU32(chunk + 4);
        const uint64_t body = pos + 8;
        // Checked against the file's size rather than have, so a data chunk passes before its
        // samples have been read. The subtraction cannot wrap, because the loop condition keeps
        // body within size. In a 544-byte file whose data body starts at 44, a claimed 1000 bytes
        // fails with 500 of 1000 present.
        if (chunkSize > size - body) {
            error = tagIs(chunk, "data")
                        ? "data chunk is truncated (" + std::to_string(size - body) + " of " +
                              std::to_string(chunkSize) + " bytes present)"
                        : "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                              "' runs past the end of the file";
            return false;
        }
        if (tagIs(chunk, "fmt ")) {
            if (chunkSize < 16) {
                error = "fmt chunk too short";
                return false;
            }
            // At most the first 26 bytes of the format are used, so a longer chunk need not be at
            // hand in full.
            if (body + std::min<uint32_t>(chunkSize, 26) > have) {
                needMore = true;
                return false;
            }
            const uint8_t* f = d + body;
            uint16_t format = readU16(f);
            channels = readU16(f + 2);
            rate = readU32(f + 4);
            blockAlign = readU16(f + 12);
            bits = readU16(f + 14);
            // The extensible form keeps its real format code in the two bytes at offset 24, hence
            // the minimum of 26. In a shorter chunk format stays 0xFFFE and the next check refuses
            // it.
            if (format == kFormatExtensible && chunkSize >= 26) format = readU16(f + 24);
            if (format != kFormatPcm) {
                error = "unsupported sample format " + std::to_string(format) +
                        " (only integer PCM is read)";
                return false;
            }
            if (bits != 16) {
                error = "unsupported sample size of " + std::to_string(bits) +
                        " bits (only 16-bit PCM is read)";
                return false;
            }
            if (channels != 1 && channels != 2) {
                error = "unsupported channel count " + std::to_string(channels) +
                        " (mono or stereo only)";
                return false;
            }
            if (rate == 0 || rate > 384000) {
                error = "implausible sample rate " + std::to_string(rate);
                return false;
            }
            // Two bytes per sample give 2 for mono and 4 for stereo. Passing this check also means
            // blockAlign is not zero when the data branch divides by it.
            if (blockAlign != channels * 2) {
                error = "block alignment " + std::to_string(blockAlign) +
                        " does not match the channel count";
                return false;
            }
            haveFormat = true;
        } else if (tagIs(chunk, "data")) {
            if (!haveFormat) {
                error = "data chunk comes before the fmt chunk";
                return false;
            }
            // With stereo frames of 4 bytes, a size of 4000 passes, while 4002 leaves a remainder
            // of 2 and is refused.
            if (chunkSize % blockAlign != 0) {
                error = "data chunk size " + std::to_string(chunkSize) +
                        " is not a whole number of sample frames";
                return false;
            }
            // out is filled only here, after the checks have passed, so a failed walk leaves the
            // caller's layout as it was.
            out.sampleRate = int(rate);
            out.channels = channels;
            out.dataOffset = body;
            out.dataBytes = chunkSize;
            return true;
        }
        // Chunks are padded to an even size.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    error = haveFormat ? "no data chunk" : "no fmt chunk";
    return false;
}

// Expects samples whose bytes were copied straight from the file. On a little-endian host the
// branch is discarded at compile time; on a big-endian one the bytes 34 12 load as 0x3412 and are
// swapped to 0x1234.
void fromFileOrder(std::vector<int16_t>& samples) {
    if constexpr (std::endian::native != std::endian::little) {
        for (int16_t& s : samples) {
            const auto u = uint16_t(s);
            s = int16_t(uint16_t(u >> 8 | u << 8));
        }
    }
}

// How much of a file is read to find its chunk headers before reading the samples.
constexpr size_t kHeaderReadAhead = 4096;

bool readHeaders(std::ifstream& in, const std::string& path, uint64_t& fileSize, WavLayout& layout,
                 std::string& error) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) {
        error = path + ": cannot read";
        return false;
    }
    fileSize = uint64_t(size);
    std::vector<uint8_t> head(std::min<uint64_t>(fileSize, kHeaderReadAhead));
    for (;;) {
        // Each pass reads the prefix again from the start, since findLayout keeps no position
        // between calls. The prefix grows from 4096 to 32768 to 262144 bytes and so on, capped at
        // the file's size.
        in.seekg(0, std::ios::beg);
        in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        if (in.gcount() != std::streamsize(head.size())) {
            error = path + ": cannot read";
            return false;
        }
        std::string why;
        bool needMore = false;
        if (findLayout(head.data(), head.size(), fileSize, layout, why, needMore)) return true;
        // Having the whole file in hand also stops the loop, which guarantees that it ends.
        if (!needMore || head.size() >= fileSize) {
            error = path + ": " + (why.empty() ? std::string("not a RIFF/WAVE file") : why);
            return false;
        }
        // Long chunks before the samples: read further ahead.
        head.resize(std::min<uint64_t>(fileSize, uint64_t(head.size()) * 8));
    }
}

}  // namespace

bool WavCodec::decode(const std::vector<uint8_t>& bytes, PcmBuffer& out, std::string& error) {
    WavLayout layout;
    bool needMore = false;
    // With the same size given for have and fileSize everything is at hand, so needMore stays
    // false and is not examined.
    if (!findLayout(bytes.data(), bytes.size(), bytes.size(), layout, error, needMore)) return false;
    PcmBuffer pcm;
    pcm.sampleRate = layout.sampleRate;
    pcm.channels = layout.channels;
    pcm.samples.resize(size_t(layout.dataBytes / 2));
    std::memcpy(pcm.samples.data(), bytes.data() + layout.dataOffset, pcm.samples.size() * 2);
    fromFileOrder(pcm.samples);
    out = std::move(pcm);
    return true;
}

std::vector<uint8_t> WavCodec::encode(const PcmBuffer& pcm) {
    const uint32_t dataBytes = uint32_t(pcm.samples.size() * 2);
    std::vector<uint8_t> v;
    v.reserve(44 + dataBytes);
    putTag(v, "RIFF");
    // Counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data
    // header, then the samples. One second of mono at 22050 Hz has 44100 data bytes and stores
    // 44136.
    putU32(v, 36 + dataBytes);
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    putU32(v, 16);
    putU16(v, kFormatPcm);
    putU16(v, uint16_t(pcm.channels));
    putU32(v, uint32_t(pcm.sampleRate));
    putU32(v, uint32_t(pcm.sampleRate * pcm.channels * 2));
    putU16(v, uint16_t(pcm.channels * 2));
    putU16(v, 16);
    putTag(v, "data");
    putU32(v, dataBytes);
    // Two bytes per sample keep the chunk's size even, so no padding byte follows.
    for (int16_t s : pcm.samples) putU16(v, uint16_t(s));
    return v;
}

bool WavCodec::readFile(const std::string& path, PcmBuffer& out, std::string& error) {
    WavLayout layout;
    if (!readLayout(path, layout, error)) return false;
    PcmBuffer pcm;
    pcm.sampleRate = layout.sampleRate;
    pcm.channels = layout.channels;
    if (!readSamples(path, layout, pcm.samples, error)) return false;
    out = std::move(pcm);
    return true;
}

bool WavCodec::readLayout(const std::string& path, WavLayout& out, std::string& error) {
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        error = "'" + path + "' " + problem;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    uint64_t fileSize = 0;
    return readHeaders(in, path, fileSize, out, error);
}

bool WavCodec::readSamples(const std::string& path, const WavLayout& layout, std::vector<int16_t>& out,
                           std::string& error) {
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        error = "'" + path + "' " + problem;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    // The file must still have the layout it was read with.
    uint64_t fileSize = 0;
    WavLayout now;
    if (!readHeaders(in, path, fileSize, now, error)) return false;
    // The match also ties dataBytes to a value findLayout has just checked against the file's
    // size, so the buffer below is no larger than the data the file holds.
    if (now.dataOffset != layout.dataOffset || now.dataBytes != layout.dataBytes ||
        now.channels != layout.channels || now.sampleRate != layout.sampleRate) {
        error = path + ": the file changed since it was first read";
        return false;
    }
    // One read of the samples into their buffer: music clips are megabytes.
    std::vector<int16_t> samples(size_t(layout.dataBytes / 2));
    // Drops any state left by the header reads, since seekg does not move a stream whose fail bit
    // is set.
    in.clear();
    in.seekg(std::streamoff(layout.dataOffset), std::ios::beg);
    if (!samples.empty()) in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    if (!samples.empty() && in.gcount() != std::streamsize(samples.size() * 2)) {
        error = path + ": cannot read";
        return false;
    }
    fromFileOrder(samples);
    out = std::move(samples);
    return true;
}

bool WavCodec::writeFile(const std::string& path, const PcmBuffer& pcm, std::string& error) {
    // The channel range is tested first, so the remainder is never taken by zero. An empty buffer
    // passes and gives a file of just the 44 header bytes.
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 ||
        pcm.samples.size() % size_t(pcm.channels) != 0) {
        error = path + ": invalid sample buffer";
        return false;
    }
    // Write beside the target and rename, so a failed write never leaves half a file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream outFile(tmp, std::ios::binary | std::ios::trunc);
        if (!outFile) {
            error = path + ": cannot open for writing";
            return false;
        }
        const std::vector<uint8_t> bytes = encode(pcm);
        outFile.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!outFile) {
            error = path + ": write failed";
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace the file";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
