#pragma once
// Plays voices through OpenAL Soft: one OpenAL source per voice, one buffer per clip (uploaded
// the first time a voice uses the clip, kept until the backend goes), except clips read on use
// (music), which play in pieces from a few small buffers that update() refills. Sources are
// listener-relative at the origin, so every sound plays centred and unattenuated.
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace eng {

class OpenAlBackend : public AudioBackend {
public:
    // Opens an output device (the default one for an empty name). Nullptr and error on failure.
    static std::unique_ptr<OpenAlBackend> open(std::string& error,
                                               const std::string& deviceName = "");
    // Opens a loopback device: nothing reaches a speaker and render() mixes the output into
    // memory as interleaved stereo 16-bit samples. Nullptr and error when unsupported.
    static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, std::string& error);

    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override;
    void setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) override;
    void setGain(VoiceId voice, float gain) override;
    void setPitch(VoiceId voice, float pitch) override;
    void setLooping(VoiceId voice, bool loop) override;
    void play(VoiceId voice) override;
    void update(double dt) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void pauseAll() override;
    void resumeAll() override;

    bool isLoopback() const;
    // Loopback devices only: mixes the next `frames` stereo frames into out (2 * frames values).
    bool render(int16_t* out, int frames);
    // The OpenAL source name behind a voice (0 if none): lets diagnostics and tests query OpenAL
    // directly. Makes this backend's context current.
    unsigned nativeSource(VoiceId voice) const;
    const std::string& deviceName() const;

private:
    struct Impl;
    explicit OpenAlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
