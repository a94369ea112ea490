#pragma once
// A decoded sound: interleaved 16-bit samples, mono or stereo, with a name.
//
// A long file (music, WAV or Ogg Vorbis) is read and decoded when its samples are first asked
// for, not when it is loaded: its format and length are known from the file's headers at once,
// and a scene that names a track it never plays holds none of it. If the file can no longer be read by then,
// the clip logs a warning and has no samples (it plays as silence).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);
    ~AudioClip();

    // Loads a .wav (16-bit PCM) or .ogg (Vorbis) file, chosen by extension. Returns nullptr and
    // sets error ("path: reason") when the file is missing or malformed.
    static std::shared_ptr<AudioClip> load(const std::string& path, const std::string& name,
                                           std::string& error);
    static std::shared_ptr<AudioClip> loadWav(const std::string& path, const std::string& name,
                                              std::string& error);
    static std::shared_ptr<AudioClip> loadOgg(const std::string& path, const std::string& name,
                                              std::string& error);

    // Files with more decoded sample bytes than this are read on first use.
    static constexpr size_t kReadOnUseBytes = 512 * 1024;
    // Every file loaded from now on is read on first use, short ones too: for a run that plays
    // through no device (headless, where sounds are only logged by their length), so no clip is
    // decoded at all. Set before anything loads clips; any thread may load them after.
    static void setReadAllOnUse(bool all);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    size_t frameCount() const { return frames_; }
    double lengthSeconds() const { return double(frameCount()) / sampleRate_; }
    // Safe to call from any thread; the first call of a clip read on use reads the file.
    const std::vector<int16_t>& samples() const;
    // A clip played in pieces: decodes the file from its first frame a few thousand frames at
    // a time, so a device plays a long track from a few small buffers and neither it nor the
    // clip ever holds the whole track.
    class Stream {
    public:
        virtual ~Stream() = default;
        // Writes up to frames frames to out and returns how many: fewer only at the end of the
        // clip, 0 there (and on a read fault).
        virtual size_t read(int16_t* out, size_t frames) = 0;
        // Back to the first frame; false when the file can no longer be read.
        virtual bool rewind() = 0;
    };
    // True for a clip that openStream() can play in pieces: a long Ogg Vorbis file read on use.
    bool streams() const;
    // The file's decoder at its first frame. Null with "path: reason" when the file cannot be
    // read as it was loaded, or when the clip does not stream.
    std::unique_ptr<Stream> openStream(std::string& error) const;
    // False while a clip read on use has not been read yet (true after a failed read too).
    bool samplesLoaded() const;
    // Starts reading a clip read on use on a thread of its own (once), so a caller that must
    // not wait can poll samplesLoaded() instead. Does nothing for a clip already read.
    static void prefetch(std::shared_ptr<const AudioClip> clip);

private:
    struct Deferred;
    AudioClip(std::string name, int sampleRate, int channels, size_t frames, std::unique_ptr<Deferred> deferred);

    std::string name_;
    int sampleRate_;
    int channels_;
    size_t frames_ = 0;
    std::unique_ptr<Deferred> deferred_;  // null once read, or for clips made from samples
    mutable std::once_flag read_;
    mutable std::vector<int16_t> samples_;
    mutable std::atomic<bool> loaded_{true};
    mutable std::atomic<bool> prefetching_{false};
};

}  // namespace eng
