#include "engine/audio/AudioClip.h"
#include "engine/core/PlainFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/audio/WavCodec.h"
#include "engine/core/Log.h"

// stb_vorbis is compiled here and nowhere else. It is C written for C compilers, so its
// warnings are not ours to fix.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include "stb_vorbis.h"
#pragma clang diagnostic pop

namespace eng {
namespace {

std::atomic<bool> gReadAllOnUse{false};

bool endsWith(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

struct AudioClip::Deferred {
    std::string path;
    WavLayout layout;  // for a WAV file
    bool ogg = false;
};

namespace {

// Decodes a whole Vorbis file straight into out[0, count): false with "path: reason" when it
// cannot, or when it no longer holds the format and length its headers promised. Decoding into
// the caller's memory keeps a single copy of a long track alive, not the decoder's growing
// buffer and a copy of it.
// The file's bytes in memory: opened from there, stb_vorbis reads no FILE* a byte at a time,
// which costs more than decoding a short clip.
bool readOggBytes(const std::string& path, std::string& bytes) {
    std::string ignored;
    return readPlainFile(path, bytes, ignored, size_t(64) << 20) && bytes.size() <= size_t(INT32_MAX);
}

stb_vorbis* openOgg(const std::string& path, const std::string* bytes) {
    int openError = 0;
    if (!bytes) return stb_vorbis_open_filename(path.c_str(), &openError, nullptr);
    return stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()),
                                  &openError, nullptr);
}

// The format and length of an Ogg Vorbis file read from its pages alone: the identification
// header, which is the whole first page, and the granule position of the last page (the one
// flagged last, else the last whole page). The same checks and figures as opening a decoder on
// it and asking for its length, without building the decoder's code books and tables: for a
// run that never decodes (every clip read on use), whose setup would be thrown away at once.
struct OggFacts {
    int channels = 0;
    unsigned rate = 0;
    unsigned frames = 0;
};

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readOggFacts(const std::string& file, OggFacts& facts) {
    const auto* b = reinterpret_cast<const unsigned char*>(file.data());
    const size_t size = file.size();
    constexpr unsigned char kFirst = 2, kLast = 4, kContinued = 1;
    // The first page: one segment of 30 bytes, the identification packet.
    if (size < 28 + 30 || std::memcmp(b, "OggS", 4) != 0 || b[4] != 0) return false;
    if ((b[5] & (kFirst | kLast | kContinued)) != kFirst || b[26] != 1 || b[27] != 30) return false;
    const unsigned char* id = b + 28;
    if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0 || le32(id + 7) != 0) return false;
    const int small = id[28] & 15, large = id[28] >> 4;
    if (id[11] == 0 || id[11] > 16 || le32(id + 12) == 0 || small < 6 || small > 13 || large < 6 || large > 13 || small > large ||
        (id[29] & 1) == 0) {
        return false;
    }
    facts.channels = id[11];
    facts.rate = le32(id + 12);
    // The pages one after another, to the last whole one.
    size_t at = 0;
    uint64_t granule = 0;
    bool found = false;
    while (at + 27 <= size && std::memcmp(b + at, "OggS", 4) == 0 && b[at + 4] == 0) {
        const size_t segments = b[at + 26];
        if (at + 27 + segments > size) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
        const size_t end = at + 27 + segments + body;
        if (end > size) break;
        granule = uint64_t(le32(b + at + 6)) | uint64_t(le32(b + at + 10)) << 32;
        found = true;
        const bool last = (b[at + 5] & kLast) != 0;
        at = end;
        if (last) break;
    }
    if (!found || granule == ~uint64_t(0)) return false;
    facts.frames = granule >> 32 ? 0xfffffffeu : unsigned(granule);
    return true;
}

// bytes: the file already read (see readOggBytes), or null to read it from path.
bool decodeOggInto(const std::string& path, int channels, int rate, int16_t* out, size_t count,
                   std::string& error, const std::string* bytes = nullptr) {
    stb_vorbis* v = openOgg(path, bytes);
    if (!v) {
        error = path + ": not a readable Ogg Vorbis file";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels != channels || int(info.sample_rate) != rate) {
        stb_vorbis_close(v);
        error = path + ": changed since it was loaded";
        return false;
    }
    size_t done = 0;
    while (done < count) {
        const size_t room = std::min<size_t>(count - done, size_t(1) << 20);
        const int frames = stb_vorbis_get_samples_short_interleaved(v, channels, out + done, int(room));
        if (frames <= 0) break;
        done += size_t(frames) * size_t(channels);
    }
    // One more frame than promised means the file grew.
    int16_t extra[2];
    const bool longer = done == count && stb_vorbis_get_samples_short_interleaved(v, channels, extra, channels) > 0;
    stb_vorbis_close(v);
    if (done != count || longer) {
        error = path + ": changed since it was loaded";
        return false;
    }
    return true;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)) {
    if (sampleRate_ <= 0 || (channels_ != 1 && channels_ != 2)) {
        throw std::invalid_argument("AudioClip '" + name_ + "': bad format");
    }
    samples_.resize(samples_.size() - samples_.size() % size_t(channels_));
    frames_ = samples_.size() / size_t(channels_);
}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, size_t frames,
                     std::unique_ptr<Deferred> deferred)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      frames_(frames),
      deferred_(std::move(deferred)),
      loaded_(false) {}

AudioClip::~AudioClip() = default;

const std::vector<int16_t>& AudioClip::samples() const {
    if (deferred_) {
        std::call_once(read_, [this] {
            std::string error;
            bool ok = false;
            if (deferred_->ogg) {
                samples_.resize(frames_ * size_t(channels_));
                ok = decodeOggInto(deferred_->path, channels_, sampleRate_, samples_.data(), samples_.size(), error);
            } else {
                ok = WavCodec::readSamples(deferred_->path, deferred_->layout, samples_, error);
            }
            if (!ok) {
                samples_.clear();
                logWarning("audio clip '" + name_ + "' plays silent: " + error);
            }
            loaded_.store(true, std::memory_order_release);
        });
    }
    return samples_;
}

namespace {

// An Ogg Vorbis file held compressed in memory (a few hundred kilobytes for a track), decoded
// as it plays.
class OggStream final : public AudioClip::Stream {
public:
    OggStream(const std::string& path, std::string bytes, int channels)
        : bytes_(std::move(bytes)), v_(openOgg(path, &bytes_)), channels_(channels) {}
    ~OggStream() override {
        if (v_) stb_vorbis_close(v_);
    }
    stb_vorbis* decoder() const { return v_; }
    size_t read(int16_t* out, size_t frames) override {
        size_t done = 0;
        while (done < frames) {
            const size_t room = std::min<size_t>(frames - done, size_t(1) << 20);
            const int got = stb_vorbis_get_samples_short_interleaved(v_, channels_, out + done * size_t(channels_),
                                                                     int(room * size_t(channels_)));
            if (got <= 0) break;
            done += size_t(got);
        }
        return done;
    }
    bool rewind() override { return stb_vorbis_seek_start(v_) != 0; }

private:
    std::string bytes_;  // the decoder reads from here
    stb_vorbis* v_;
    int channels_;
};

}  // namespace

bool AudioClip::streams() const {
    return deferred_ && deferred_->ogg && frames_ * size_t(channels_) * sizeof(int16_t) > kReadOnUseBytes;
}

void AudioClip::setReadAllOnUse(bool all) { gReadAllOnUse.store(all); }

std::unique_ptr<AudioClip::Stream> AudioClip::openStream(std::string& error) const {
    if (!streams()) {
        error = "audio clip '" + name_ + "' is held in memory, not played in pieces";
        return nullptr;
    }
    const std::string& path = deferred_->path;
    std::string bytes;
    std::unique_ptr<OggStream> stream;
    if (readOggBytes(path, bytes)) stream = std::make_unique<OggStream>(path, std::move(bytes), channels_);
    if (!stream || !stream->decoder()) {
        error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(stream->decoder());
    if (info.channels != channels_ || int(info.sample_rate) != sampleRate_) {
        error = path + ": changed since it was loaded";
        return nullptr;
    }
    return stream;
}

bool AudioClip::samplesLoaded() const { return loaded_.load(std::memory_order_acquire); }

std::shared_ptr<AudioClip> AudioClip::load(const std::string& path, const std::string& name,
                                           std::string& error) {
    // A pipe or a device named as a sound would hang or never end the read.
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        error = "'" + path + "' " + problem;
        return nullptr;
    }
    if (endsWith(path, ".ogg")) return loadOgg(path, name, error);
    if (endsWith(path, ".wav")) return loadWav(path, name, error);
    error = path + ": unknown audio file type (expected .wav or .ogg)";
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path, const std::string& name,
                                              std::string& error) {
    WavLayout layout;
    if (!WavCodec::readLayout(path, layout, error)) return nullptr;
    if (layout.dataBytes > kReadOnUseBytes || gReadAllOnUse.load()) {
        auto deferred = std::make_unique<Deferred>();
        deferred->path = path;
        deferred->layout = layout;
        return std::shared_ptr<AudioClip>(
            new AudioClip(name, layout.sampleRate, layout.channels, layout.frameCount(), std::move(deferred)));
    }
    std::vector<int16_t> samples;
    if (!WavCodec::readSamples(path, layout, samples, error)) return nullptr;
    return std::make_shared<AudioClip>(name, layout.sampleRate, layout.channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::loadOgg(const std::string& path, const std::string& name,
                                              std::string& error) {
    // The headers give the format and, from the last page, the exact length.
    std::string bytes;
    stb_vorbis_info info{};
    unsigned frames = 0;
    if (!readOggBytes(path, bytes)) {
        error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    if (gReadAllOnUse.load()) {
        // Decoded on use, if ever: the pages say as much as a decoder would.
        OggFacts facts;
        if (!readOggFacts(bytes, facts)) {
            error = path + ": not a readable Ogg Vorbis file";
            return nullptr;
        }
        info.channels = facts.channels;
        info.sample_rate = facts.rate;
        frames = facts.frames;
    } else {
        stb_vorbis* v = openOgg(path, &bytes);
        if (!v) {
            error = path + ": not a readable Ogg Vorbis file";
            return nullptr;
        }
        info = stb_vorbis_get_info(v);
        frames = stb_vorbis_stream_length_in_samples(v);
        stb_vorbis_close(v);
    }
    if (info.channels != 1 && info.channels != 2) {
        error = path + ": unsupported channel count " + std::to_string(info.channels) +
                " (mono or stereo only)";
        return nullptr;
    }
    if (frames == 0 || info.sample_rate == 0) {
        error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    if (size_t(frames) * size_t(info.channels) * sizeof(int16_t) > kReadOnUseBytes || gReadAllOnUse.load()) {
        auto deferred = std::make_unique<Deferred>();
        deferred->path = path;
        deferred->ogg = true;
        return std::shared_ptr<AudioClip>(
            new AudioClip(name, int(info.sample_rate), info.channels, frames, std::move(deferred)));
    }
    std::vector<int16_t> samples(size_t(frames) * size_t(info.channels));
    if (!decodeOggInto(path, info.channels, int(info.sample_rate), samples.data(), samples.size(), error, &bytes)) {
        if (error.find("changed since") != std::string::npos) error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    return std::make_shared<AudioClip>(name, int(info.sample_rate), info.channels, std::move(samples));
}

void AudioClip::prefetch(std::shared_ptr<const AudioClip> clip) {
    if (!clip || clip->samplesLoaded() || clip->prefetching_.exchange(true)) return;
    // The thread holds its own reference, so the clip outlives the decoding.
    try {
        std::thread([clip] { (void)clip->samples(); }).detach();
    } catch (const std::system_error&) {
        // No threads here (the web build: a page without shared memory): decoded in this
        // frame, which runs long once.
        (void)clip->samples();
    }
}

}  // namespace eng
