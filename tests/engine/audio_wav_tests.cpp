// WAV reading and writing, and loading clips from files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavCodec.h"
#include "support/scratch_dir.h"

namespace {

using eng::AudioClip;
using eng::PcmBuffer;
using eng::WavCodec;

// Encodes PCM buffers to WAV and reads them back, then feeds damaged bytes and unusable files to
// the decoder and to AudioClip::load to check the refusals. makePcm supplies repeatable samples,
// so a buffer can be built again later for comparison. The damage is done at fixed byte offsets,
// which holds only while encode writes a 16-byte fmt body with the data chunk right behind it at
// offset 36. Files go into one scratch folder, a function-local static made on first use and kept
// until the program ends, so file names must differ between tests.
std::string tempPath(const std::string& name) {
    static const testsupport::ScratchDir dir("ds_audio");
    return dir.file(name);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode stops newline bytes from being translated on platforms that do so; trunc drops
    // whatever an earlier test left.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

PcmBuffer makePcm(int rate, int channels, size_t frames) {
    PcmBuffer p;
    p.sampleRate = rate;
    p.channels = channels;
    for (size_t i = 0; i < frames * size_t(channels); ++i) {
        // Spreads values over the 16-bit range: index 0 gives -32768, index 1 gives -24849, and
        // index 9 wraps (71271 % 65536 = 5735) to -27033. The product fits an int up to index
        // 271181, far above the 2002 samples used here.
        p.samples.push_back(int16_t((int(i) * 7919) % 65536 - 32768));
    }
    // The extremes must survive too.
    if (!p.samples.empty()) p.samples.front() = -32768;
    // With a single sample, front and back are the same element, so the minimum written above is
    // kept.
    if (p.samples.size() > 1) p.samples.back() = 32767;
    return p;
}

TEST(AudioWav, RoundTripKeepsFormatAndEverySample) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const PcmBuffer in = makePcm(channels == 1 ? 22050 : 44100, channels, 1001);
        const std::string path = tempPath("roundtrip.wav");
        std::string error;
        ASSERT_TRUE(WavCodec::writeFile(path, in, error)) << error;
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        PcmBuffer out;
        ASSERT_TRUE(WavCodec::readFile(path, out, error)) << error;
        EXPECT_EQ(out.sampleRate, in.sampleRate);
        EXPECT_EQ(out.channels, in.channels);
        EXPECT_EQ(out.samples, in.samples);
        // Frames, not samples: the stereo buffer holds 2002 samples but still 1001 frames.
        EXPECT_EQ(out.frameCount(), 1001u);

        auto clip = AudioClip::load(path, "Round Trip", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), "Round Trip");
        EXPECT_EQ(clip->channels(), channels);
        EXPECT_EQ(clip->frameCount(), 1001u);
        EXPECT_DOUBLE_EQ(clip->lengthSeconds(), 1001.0 / in.sampleRate);
        std::remove(path.c_str());
    }
}

TEST(AudioWav, SkipsUnknownChunksIncludingOddSizedOnes) {
    const PcmBuffer in = makePcm(8000, 1, 10);
    std::vector<uint8_t> bytes = WavCodec::encode(in);
    // Insert a 3-byte "LIST" chunk (plus its pad byte) between fmt and data.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is 12 bytes of RIFF header, 8 of fmt chunk header and 16 of fmt body. The next
    // chunk then starts at 36 + 8 + 3 + 1 = 48; a reader that ignored the pad byte would look for
    // it at 47. The RIFF size at offset 4 is not adjusted for the 12 added bytes.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    PcmBuffer out;
    std::string error;
    ASSERT_TRUE(WavCodec::decode(bytes, out, error)) << error;
    EXPECT_EQ(out.samples, in.samples);
}

struct Malformed {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
};

TEST(AudioWav, MalformedFilesAreRefusedWithAReason) {
    // WAV fields are little-endian, so the low byte goes first.
    auto setU16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    const std::vector<Malformed> cases = {
        {"empty file", [](auto& b) { b.clear(); }, "not a RIFF/WAVE"},
        {"wrong magic", [](auto& b) { b[8] = 'X'; }, "not a RIFF/WAVE"},
        {"8-bit samples", [&](auto& b) { setU16(b, 34, 8); }, "only 16-bit"},
        {"float samples", [&](auto& b) { setU16(b, 20, 3); }, "only integer PCM"},
        {"three channels", [&](auto& b) { setU16(b, 22, 3); }, "channel count 3"},
        {"zero sample rate", [](auto& b) { b[24] = b[25] = b[26] = b[27] = 0; }, "sample rate"},
        {"truncated data", [](auto& b) { b.resize(b.size() - 7); }, "data chunk is truncated"},
        {"half a frame",
         [](auto& b) {
             // 20 stereo frames take 80 bytes, so the low size byte goes from 80 to 81 without a
             // carry. The extra byte pushed below keeps the chunk complete; otherwise the
             // truncation check could answer instead of the frame check, as 81 is not a multiple
             // of 4.
             b[40] = uint8_t(b[40] + 1);
             b.push_back(0);
         },
         "whole number of sample frames"},
        {"no data chunk", [](auto& b) { b.resize(36); }, "no data chunk"},
        {"fmt chunk runs off the end", [](auto& b) { b.resize(30); }, "runs past the end"},
    };
    const std::vector<uint8_t> good = WavCodec::encode(makePcm(44100, 2, 20));
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        PcmBuffer out;
        out.sampleRate = 123;  // must stay untouched on failure
        std::string error;
        EXPECT_FALSE(WavCodec::decode(bytes, out, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(out.sampleRate, 123);
    }
}

TEST(AudioWav, FileErrorsNameThePath) {
    const std::string path = tempPath("broken.wav");
    // After the 12-byte header only two bytes remain, too few for a chunk header.
    writeBytes(path, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
    std::string error;
    EXPECT_EQ(AudioClip::load(path, "Broken", error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("no fmt chunk"), std::string::npos) << error;

    // Cleared so that text from the previous refusal cannot satisfy the next check.
    error.clear();
    EXPECT_EQ(AudioClip::load(tempPath("missing.wav"), "Missing", error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    // Not Vorbis inside: refused by the Ogg reader, not crashed on.
    const std::string ogg = tempPath("fake.ogg");
    writeBytes(ogg, std::vector<uint8_t>(500, 0x4F));
    error.clear();
    EXPECT_EQ(AudioClip::load(ogg, "Fake", error), nullptr);
    EXPECT_NE(error.find("not a readable Ogg Vorbis file"), std::string::npos) << error;

    error.clear();
    // No such file is written, so this also pins that an unknown type is reported ahead of a
    // missing file.
    EXPECT_EQ(AudioClip::load(tempPath("clip.mp3"), "Mp3", error), nullptr);
    EXPECT_NE(error.find("unknown audio file type"), std::string::npos) << error;
    std::remove(path.c_str());
    std::remove(ogg.c_str());
}

TEST(AudioWav, WriteRefusesAnInvalidBufferAndKeepsTheOldFile) {
    const std::string path = tempPath("keep.wav");
    std::string error;
    ASSERT_TRUE(WavCodec::writeFile(path, makePcm(44100, 1, 5), error)) << error;
    PcmBuffer bad = makePcm(44100, 2, 5);
    // Nine samples cannot be split into two channels.
    bad.samples.pop_back();  // half a frame
    EXPECT_FALSE(WavCodec::writeFile(path, bad, error));
    PcmBuffer back;
    ASSERT_TRUE(WavCodec::readFile(path, back, error)) << error;
    EXPECT_EQ(back.samples, makePcm(44100, 1, 5).samples);
    std::remove(path.c_str());
}

}  // namespace
