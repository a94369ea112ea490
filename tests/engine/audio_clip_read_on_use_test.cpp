// Long WAV clips are read on first use (every clip, in a run that plays through no device):
// their format and length come from the headers, the samples arrive intact at the first
// samples() call (from any thread), and a file that went away meanwhile gives a silent clip
// instead of a crash. The header walk reads a little of the file ahead and must still find
// samples behind long chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavCodec.h"
#include "support/scratch_dir.h"

namespace {

using eng::AudioClip;
using eng::PcmBuffer;
using eng::WavCodec;

PcmBuffer pcmOf(int channels, size_t frames) {
    PcmBuffer p;
    p.sampleRate = 44100;
    p.channels = channels;
    p.samples.resize(frames * size_t(channels));
    for (size_t i = 0; i < p.samples.size(); ++i) p.samples[i] = int16_t(int(i * 2654435761u % 65536) - 32768);
    return p;
}

std::vector<uint8_t> withChunkBeforeData(const PcmBuffer& pcm, size_t listBytes) {
    // RIFF header and fmt chunk (36 bytes), then a LIST chunk, then the data chunk.
    const std::vector<uint8_t> plain = WavCodec::encode(pcm);
    std::vector<uint8_t> out(plain.begin(), plain.begin() + 36);
    const uint8_t tag[4] = {'L', 'I', 'S', 'T'};
    out.insert(out.end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(listBytes >> (8 * i)));
    out.insert(out.end(), listBytes, uint8_t{'x'});
    if (listBytes % 2) out.push_back(0);  // chunks are padded to an even size
    out.insert(out.end(), plain.begin() + 36, plain.end());
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(AudioClipReadOnUse, LongClipsWaitForTheirFirstUseShortOnesDoNot) {
    testsupport::ScratchDir dir("ds_clip");
    struct Case {
        const char* what;
        int channels;
        size_t frames;
        bool readAtOnce;
    };
    const Case cases[] = {
        {"short stereo effect", 2, 20000, true},
        {"just under the limit", 1, AudioClip::kReadOnUseBytes / 2, true},
        {"just over the limit", 1, AudioClip::kReadOnUseBytes / 2 + 1, false},
        {"long stereo music", 2, 400000, false},
    };
    // A run that plays through no device reads every clip on use, short ones too.
    for (const bool all : {false, true}) {
        AudioClip::setReadAllOnUse(all);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (all ? ", every clip on use" : ""));
            const PcmBuffer pcm = pcmOf(c.channels, c.frames);
            const std::string path = dir.file(std::string(c.what) + ".wav");
            std::string error;
            ASSERT_TRUE(WavCodec::writeFile(path, pcm, error)) << error;
            auto clip = AudioClip::load(path, "clip", error);
            ASSERT_TRUE(clip) << error;
            EXPECT_EQ(clip->samplesLoaded(), c.readAtOnce && !all);
            EXPECT_EQ(clip->frameCount(), c.frames);
            EXPECT_EQ(clip->channels(), c.channels);
            EXPECT_EQ(clip->sampleRate(), 44100);
            EXPECT_EQ(clip->samples(), pcm.samples);
            EXPECT_TRUE(clip->samplesLoaded());
        }
        // A shipped short Ogg effect: the same samples either way, and never played in pieces.
        const std::string ogg = std::string(DS_GENERATED_DIR) + "/audio/Bounce.ogg";
        std::string error;
        auto clip = AudioClip::load(ogg, "Bounce", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->samplesLoaded(), !all);
        EXPECT_FALSE(clip->streams());
        AudioClip::setReadAllOnUse(false);
        auto atOnce = AudioClip::load(ogg, "Bounce", error);
        ASSERT_TRUE(atOnce) << error;
        EXPECT_EQ(clip->samples(), atOnce->samples());
        EXPECT_FALSE(clip->samples().empty());
    }
}

TEST(AudioClipReadOnUse, ThreadsAskingTogetherGetTheSameSamples) {
    testsupport::ScratchDir dir("ds_clip");
    const PcmBuffer pcm = pcmOf(2, 300000);
    const std::string path = dir.file("music.wav");
    std::string error;
    ASSERT_TRUE(WavCodec::writeFile(path, pcm, error)) << error;
    auto clip = AudioClip::load(path, "music", error);
    ASSERT_TRUE(clip) << error;
    ASSERT_FALSE(clip->samplesLoaded());
    std::vector<const std::vector<int16_t>*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &clip->samples(); });
    for (auto& t : threads) t.join();
    for (const auto* s : seen) {
        ASSERT_EQ(s, seen[0]);
    }
    EXPECT_EQ(*seen[0], pcm.samples);
}

// The shipped music is Ogg Vorbis: its length comes from the headers, the decoding waits for the
// first use, and prefetch() does it on a thread of its own, to the frame the headers promised.
TEST(AudioClipReadOnUse, LongOggClipsDecodeOnFirstUseOrInTheBackground) {
    std::string error;
    for (const bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch ? "prefetched" : "asked for");
        auto clip = AudioClip::load(std::string(DS_GENERATED_DIR) + "/audio/Theme.ogg", "Theme", error);
        ASSERT_TRUE(clip) << error;
        ASSERT_FALSE(clip->samplesLoaded());
        ASSERT_GT(clip->frameCount(), 44100u * 8);
        if (prefetch) {
            AudioClip::prefetch(clip);
            for (int i = 0; i < 500 && !clip->samplesLoaded(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(clip->samplesLoaded());
        }
        EXPECT_EQ(clip->samples().size(), clip->frameCount() * 2);
        const auto& s = clip->samples();
        EXPECT_GT(*std::max_element(s.begin(), s.end()), 8000) << "decoded to sound, not silence";
    }
    const testsupport::ScratchDir dir("ds_clip");
    const std::string broken = dir.file("broken.ogg");
    writeBytes(broken, std::vector<uint8_t>(4096, uint8_t{'O'}));
    EXPECT_EQ(AudioClip::load(broken, "broken", error), nullptr);
    EXPECT_NE(error.find("not a readable Ogg Vorbis file"), std::string::npos) << error;
}

// A run that reads every clip on use takes an Ogg file's format and length from its pages, with
// no decoder set up: the same clip as a decoder makes of it, shipped or damaged, and the same
// refusal of what a decoder refuses.
TEST(AudioClipReadOnUse, AnOggClipReadOnUseIsTheOneADecoderMakes) {
    const testsupport::ScratchDir dir("ds_clip");
    const std::string audio = std::string(DS_GENERATED_DIR) + "/audio/";
    std::ifstream in(audio + "Bounce.ogg", std::ios::binary);
    const std::vector<uint8_t> bounce{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bounce.size(), 4096u);
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = bounce;
        b[at] = value;
        return b;
    };
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;  // empty: the shipped file of that name
    };
    std::vector<Case> cases;
    for (const char* clip : {"Bounce", "Coin Collect", "Win Sound", "Theme", "Main Menu"}) cases.push_back({clip, {}});
    cases.push_back({"cut in the middle", std::vector<uint8_t>(bounce.begin(), bounce.begin() + bounce.size() / 2)});
    cases.push_back({"only its first page", std::vector<uint8_t>(bounce.begin(), bounce.begin() + 58)});
    cases.push_back({"not Ogg at all", std::vector<uint8_t>(4096, uint8_t{'O'})});
    cases.push_back({"three channels", changed(28 + 11, 3)});
    cases.push_back({"a block size out of range", changed(28 + 28, 0x55)});
    cases.push_back({"no framing bit", changed(28 + 29, 0)});
    cases.push_back({"a later Vorbis version", changed(28 + 7, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = audio + c.what + ".ogg";
        if (!c.bytes.empty()) {
            path = dir.file(c.what + ".ogg");
            writeBytes(path, c.bytes);
        }
        std::string decoderError, pagesError;
        AudioClip::setReadAllOnUse(false);
        auto decoded = AudioClip::load(path, "clip", decoderError);
        AudioClip::setReadAllOnUse(true);
        auto onUse = AudioClip::load(path, "clip", pagesError);
        AudioClip::setReadAllOnUse(false);
        ASSERT_EQ(bool(onUse), bool(decoded)) << decoderError << " / " << pagesError;
        EXPECT_EQ(pagesError, decoderError);
        if (!decoded) continue;
        EXPECT_FALSE(onUse->samplesLoaded());
        EXPECT_EQ(onUse->channels(), decoded->channels());
        EXPECT_EQ(onUse->sampleRate(), decoded->sampleRate());
        EXPECT_EQ(onUse->frameCount(), decoded->frameCount());
        EXPECT_EQ(onUse->samples(), decoded->samples());
    }
}

TEST(AudioClipReadOnUse, AFileGoneOrChangedBeforeFirstUsePlaysSilent) {
    testsupport::ScratchDir dir("ds_clip");
    struct Case {
        const char* what;
        bool remove;  // else: replaced by a shorter file
    };
    for (const Case c : {Case{"removed", true}, Case{"replaced by a shorter one", false}}) {
        SCOPED_TRACE(c.what);
        const PcmBuffer pcm = pcmOf(2, 300000);
        const std::string path = dir.file("music.wav");
        std::string error;
        ASSERT_TRUE(WavCodec::writeFile(path, pcm, error)) << error;
        auto clip = AudioClip::load(path, "music", error);
        ASSERT_TRUE(clip) << error;
        if (c.remove) {
            std::filesystem::remove(path);
        } else {
            ASSERT_TRUE(WavCodec::writeFile(path, pcmOf(2, 1000), error)) << error;
        }
        EXPECT_TRUE(clip->samples().empty());
        EXPECT_EQ(clip->frameCount(), 300000u) << "the length stays what the headers said";
        EXPECT_TRUE(clip->samplesLoaded());
    }
}

TEST(AudioClipReadOnUse, HeadersAreFoundBehindLongChunksAndBrokenOnesAreNamed) {
    testsupport::ScratchDir dir("ds_clip");
    const PcmBuffer pcm = pcmOf(1, 5000);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;  // empty: reads
    };
    std::vector<uint8_t> truncated = withChunkBeforeData(pcm, 100);
    truncated.resize(truncated.size() - 10);
    std::vector<uint8_t> runaway = withChunkBeforeData(pcm, 100);
    runaway[36 + 4] = 0xff;  // the LIST chunk claims more than the file holds
    runaway[36 + 5] = 0xff;
    runaway[36 + 6] = 0xff;
    const Case cases[] = {
        {"plain", WavCodec::encode(pcm), ""},
        {"a small chunk first", withChunkBeforeData(pcm, 100), ""},
        {"a chunk longer than the read-ahead first", withChunkBeforeData(pcm, 20000), ""},
        {"an odd-sized chunk first", withChunkBeforeData(pcm, 4095), ""},
        {"samples cut short", truncated, "data chunk is truncated"},
        {"a chunk running past the end", runaway, "runs past the end of the file"},
        {"not a WAV file", std::vector<uint8_t>(64, uint8_t{'z'}), "not a RIFF/WAVE file"},
        {"a few bytes", std::vector<uint8_t>(5, uint8_t{'R'}), "not a RIFF/WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("clip.wav");
        writeBytes(path, c.bytes);
        PcmBuffer out;
        std::string error;
        const bool ok = WavCodec::readFile(path, out, error);
        if (*c.error == '\0') {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(out.samples, pcm.samples);
            // The in-memory decoder agrees with the file reader.
            PcmBuffer decoded;
            ASSERT_TRUE(WavCodec::decode(c.bytes, decoded, error)) << error;
            EXPECT_EQ(decoded.samples, pcm.samples);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.rfind(path, 0), 0u) << "the message starts with the file: " << error;
        }
    }
}

}  // namespace
