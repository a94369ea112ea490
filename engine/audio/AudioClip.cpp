#include "engine/audio/AudioClip.h"
#include "engine/core/PlainFile.h"

#include <algorithm>
#include <cstdlib>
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

// Decodes a whole Vorbis file; false with "path: reason" when it cannot, or when it no longer
// holds the format and length its headers promised (expectFrames 0: anything goes).
bool decodeOgg(const std::string& path, int& channels, int& rate, std::vector<int16_t>& out,
               std::string& error) {
    short* data = nullptr;
    const int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &data);
    if (frames < 0 || data == nullptr) {
        error = path + ": not a readable Ogg Vorbis file";
        std::free(data);
        return false;
    }
    out.assign(data, data + size_t(frames) * size_t(std::max(channels, 0)));
    std::free(data);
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
                int channels = 0, rate = 0;
                ok = decodeOgg(deferred_->path, channels, rate, samples_, error);
                if (ok && (channels != channels_ || rate != sampleRate_ ||
                           samples_.size() != frames_ * size_t(channels_))) {
                    error = deferred_->path + ": changed since it was loaded";
                    ok = false;
                }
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
    if (layout.dataBytes > kReadOnUseBytes) {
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
    int openError = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &openError, nullptr);
    if (!v) {
        error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    if (info.channels != 1 && info.channels != 2) {
        error = path + ": unsupported channel count " + std::to_string(info.channels) +
                " (mono or stereo only)";
        return nullptr;
    }
    if (frames == 0 || info.sample_rate == 0) {
        error = path + ": not a readable Ogg Vorbis file";
        return nullptr;
    }
    if (size_t(frames) * size_t(info.channels) * sizeof(int16_t) > kReadOnUseBytes) {
        auto deferred = std::make_unique<Deferred>();
        deferred->path = path;
        deferred->ogg = true;
        return std::shared_ptr<AudioClip>(
            new AudioClip(name, int(info.sample_rate), info.channels, frames, std::move(deferred)));
    }
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    if (!decodeOgg(path, channels, rate, samples, error)) return nullptr;
    return std::make_shared<AudioClip>(name, rate, channels, std::move(samples));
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
