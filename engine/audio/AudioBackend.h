#pragma once
// What the audio system needs from a sound device. Two implementations: OpenAlBackend plays
// through OpenAL Soft; RecordingBackend plays nothing, keeps a log of every call and simulates
// playback time (headless runs, tests, and the silent fallback when no device opens).
#include <cstdint>
#include <memory>

namespace eng {

class AudioClip;

using VoiceId = uint32_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual VoiceId createVoice() = 0;
    virtual void destroyVoice(VoiceId voice) = 0;

    // A null clip detaches the voice's clip (and stops it).
    virtual void setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) = 0;
    // Gain is the final linear gain (the voice's volume times its group's master volume).
    virtual void setGain(VoiceId voice, float gain) = 0;
    virtual void setPitch(VoiceId voice, float pitch) = 0;
    virtual void setLooping(VoiceId voice, bool loop) = 0;
    // Starts from the beginning, also when the voice is already playing.
    virtual void play(VoiceId voice) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;

    // Holds every playing voice where it is (window lost focus) and carries on from there. A
    // voice started while paused begins on resume. A paused voice still counts as playing.
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;

    // Advances simulated time; the device backend ignores it.
    virtual void update(double dt) {}
};

}  // namespace eng
