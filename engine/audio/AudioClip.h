#pragma once
// A decoded sound: interleaved 16-bit samples, mono or stereo, with a name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

    // Loads a .wav (16-bit PCM) or .ogg (Vorbis) file, chosen by extension. Returns nullptr and
    // sets error ("path: reason") when the file is missing or malformed.
    static std::shared_ptr<AudioClip> load(const std::string& path, const std::string& name,
                                           std::string& error);
    static std::shared_ptr<AudioClip> loadWav(const std::string& path, const std::string& name,
                                              std::string& error);
    static std::shared_ptr<AudioClip> loadOgg(const std::string& path, const std::string& name,
                                              std::string& error);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    size_t frameCount() const { return samples_.size() / size_t(channels_); }
    double lengthSeconds() const { return double(frameCount()) / sampleRate_; }
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<int16_t> samples_;
};

}  // namespace eng
