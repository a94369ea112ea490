#pragma once
// The engine's audio service: owns the backend, the master volume of each group, pause and
// resume of everything, and hands out voices. As a System it advances the backend's simulated
// time at the end of every frame (register it with World::addSystem and World::setService).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/System.h"

namespace eng {

class AudioClip;
class RecordingBackend;

class AudioSystem : public System {
public:
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The sound device (the default one for an empty name) through OpenAL Soft; if it does not
    // open, logs one warning and runs silent.
    static std::unique_ptr<AudioSystem> createDevice(const std::string& deviceName = "");
    // Headless: a RecordingBackend that logs every call (keepLog false: one that keeps no log,
    // for a run that reads none; each voice's state is still followed).
    static std::unique_ptr<AudioSystem> createRecording(bool keepLog = true);

    AudioBackend& backend() { return *backend_; }
    // The recording backend, if that is what this system runs on (headless runs and tests).
    RecordingBackend* recording() const { return recording_; }
    // True when the device could not be opened and sound is off.
    bool silent() const { return silent_; }

    // Voices must not outlive the system; one that does keeps its settings but plays nothing.
    std::unique_ptr<AudioVoice> createVoice(AudioGroup group = AudioGroup::Effects);

    // Master volume per group, linear, 0 to 1. Muting keeps the volume for when it is unmuted.
    void setGroupVolume(AudioGroup group, float volume);
    float groupVolume(AudioGroup group) const;
    void setGroupMuted(AudioGroup group, bool muted);
    bool groupMuted(AudioGroup group) const;
    // The factor a voice of the group is multiplied by: 0 when muted, else the volume.
    float groupGain(AudioGroup group) const;

    // Holds all sound (the window lost focus) and carries on from the same place.
    void pauseAll();
    void resumeAll();
    bool paused() const { return paused_; }

    // Advances the recording backend's simulated time; call once per frame with the delta.
    void update(double dt);

    void endFrame(World& world) override;

    // The clip of that name from the process-wide ClipLibrary (nullptr and one warning if none).
    std::shared_ptr<const AudioClip> clip(const std::string& name);

private:
    friend class AudioVoice;
    void forget(AudioVoice* voice);
    void applyGroupGain(AudioGroup group);

    std::unique_ptr<AudioBackend> backend_;
    RecordingBackend* recording_ = nullptr;
    bool silent_ = false;
    bool paused_ = false;
    float volume_[kAudioGroupCount] = {1.0f, 1.0f};
    bool muted_[kAudioGroupCount] = {false, false};
    std::vector<AudioVoice*> voices_;
};

}  // namespace eng
