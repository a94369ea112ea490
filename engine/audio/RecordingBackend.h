#pragma once
// Headless audio: plays nothing, records every call as an event and tracks each voice's playback
// position in simulated time (advanced by update), so a one-shot voice stops being "playing"
// after its clip's length divided by its pitch. The event log keeps the latest kMaxEvents
// events (at least the latest half of that), so a long headless session does not grow with it.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

enum class AudioEventType { Clip, Gain, Pitch, Loop, Play, Stop, PauseAll, ResumeAll };

struct AudioEvent {
    AudioEventType type;
    VoiceId voice = 0;   // 0 for PauseAll / ResumeAll
    std::string clip;    // clip name at the time of the event ("" when none)
    float value = 0.0f;  // Gain, Pitch; Loop: 1 or 0
    double time = 0.0;   // simulated seconds since the backend was made
};

class RecordingBackend : public AudioBackend {
public:
    // With keepEvents false nothing is logged (the silent fallback); state is still tracked.
    explicit RecordingBackend(bool keepEvents = true) : keepEvents_(keepEvents) {}

    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override;
    void setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) override;
    void setGain(VoiceId voice, float gain) override;
    void setPitch(VoiceId voice, float pitch) override;
    void setLooping(VoiceId voice, bool loop) override;
    void play(VoiceId voice) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void pauseAll() override;
    void resumeAll() override;
    void update(double dt) override;

    struct VoiceState {
        std::shared_ptr<const AudioClip> clip;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool playing = false;
        double position = 0.0;  // seconds into the clip
        int playCount = 0;
    };

    static constexpr size_t kMaxEvents = 4096;

    // Oldest first; when the log is full, its older half is dropped.
    const std::vector<AudioEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    // Events of one type, optionally for one voice only.
    std::vector<AudioEvent> eventsOf(AudioEventType type, VoiceId voice = 0) const;
    // Nullptr for an unknown or destroyed voice.
    const VoiceState* voice(VoiceId id) const;
    double time() const { return time_; }
    bool paused() const { return paused_; }
    size_t voiceCount() const { return voices_.size(); }

private:
    void record(AudioEventType type, VoiceId voice, float value = 0.0f);

    bool keepEvents_;
    bool paused_ = false;
    double time_ = 0.0;
    VoiceId nextId_ = 1;
    std::unordered_map<VoiceId, VoiceState> voices_;
    std::vector<AudioEvent> events_;
};

}  // namespace eng
