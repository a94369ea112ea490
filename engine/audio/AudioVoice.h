#pragma once
// One playing sound: a clip with loop flag, volume, pitch and mixer group. Made by
// AudioSystem::createVoice; the gain sent to the device is volume times the group's master
// volume, and follows master volume changes at once.
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioGroup.h"

namespace eng {

class AudioClip;
class AudioSystem;

class AudioVoice {
public:
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Changing the clip stops the voice.
    void setClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    void setLoop(bool loop);
    bool loop() const { return loop_; }
    // Linear volume, 0 or more (negative and NaN read as 0).
    void setVolume(float volume);
    float volume() const { return volume_; }
    // Playback rate, kept within [kMinPitch, kMaxPitch].
    void setPitch(float pitch);
    float pitch() const { return pitch_; }
    void setGroup(AudioGroup group);
    AudioGroup group() const { return group_; }

    // Starts from the beginning, also when already playing (a voice never overlaps itself).
    void play();
    void stop();
    bool isPlaying() const;

    VoiceId id() const { return id_; }
    // Volume times the group's master volume: what the device is given.
    float effectiveGain() const;

    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 8.0f;
    // What setVolume / setPitch store for a requested value.
    static float clampVolume(float volume) { return volume >= 0.0f ? volume : 0.0f; }
    static float clampPitch(float pitch) {
        return pitch >= kMinPitch ? (pitch < kMaxPitch ? pitch : kMaxPitch) : kMinPitch;
    }

private:
    friend class AudioSystem;
    AudioVoice(AudioSystem* system, VoiceId id, AudioGroup group);
    void applyGain();

    AudioSystem* system_;  // null once the system is gone
    VoiceId id_;
    AudioGroup group_;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
};

}  // namespace eng
