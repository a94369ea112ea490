/*
 * Connects voices to one backend and scales them by group. voices_ holds plain pointers to voices
 * owned by the callers: createVoice() adds one and the voice's destructor takes it out through
 * forget(). A change of group volume or mute is stored first and then pushed to the group's
 * voices, which read it back through groupGain().
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {
namespace {

// Slot in volume_ and muted_, so the result must stay below kAudioGroupCount.
int index(AudioGroup g) { return g == AudioGroup::Music ? 0 : 1; }

}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    // Points into backend_ and owns nothing; null when the backend is of another type.
    recording_ = dynamic_cast<RecordingBackend*>(backend_.get());
}

AudioSystem::~AudioSystem() {
    // Voices still held elsewhere keep their settings but no longer reach a device.
    for (AudioVoice* v : voices_) {
        backend_->destroyVoice(v->id_);
        // With system_ null, the voice's own destructor will not destroy the backend voice a
        // second time or call forget() on a dead system.
        v->system_ = nullptr;
    }
}

std::unique_ptr<AudioSystem> AudioSystem::createDevice(const std::string& deviceName) {
    std::string error;
    if (auto backend = OpenAlBackend::open(error, deviceName)) {
        return std::make_unique<AudioSystem>(std::move(backend));
    }
    logWarning("audio: " + error + "; the game runs without sound");
    auto system = std::make_unique<AudioSystem>(std::make_unique<RecordingBackend>(false));
    system->recording_ = nullptr;
    system->silent_ = true;
    return system;
}

std::unique_ptr<AudioSystem> AudioSystem::createRecording(bool keepLog) {
    return std::make_unique<AudioSystem>(std::make_unique<RecordingBackend>(keepLog));
}

std::unique_ptr<AudioVoice> AudioSystem::createVoice(AudioGroup group) {
    const VoiceId id = backend_->createVoice();
    // The voice's constructor is private and open to this class as a friend, which
    // std::make_unique is not.
    std::unique_ptr<AudioVoice> voice(new AudioVoice(this, id, group));
    voices_.push_back(voice.get());
    return voice;
}

void AudioSystem::forget(AudioVoice* voice) {
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void AudioSystem::setGroupVolume(AudioGroup group, float volume) {
    // NaN fails the comparison and becomes 0, where std::clamp alone would let it through. 1.5 is
    // stored as 1 and -0.2 as 0.
    volume_[index(group)] = std::clamp(volume >= 0.0f ? volume : 0.0f, 0.0f, 1.0f);
    applyGroupGain(group);
}

float AudioSystem::groupVolume(AudioGroup group) const { return volume_[index(group)]; }

void AudioSystem::setGroupMuted(AudioGroup group, bool muted) {
    muted_[index(group)] = muted;
    applyGroupGain(group);
}

bool AudioSystem::groupMuted(AudioGroup group) const { return muted_[index(group)]; }

float AudioSystem::groupGain(AudioGroup group) const {
    return muted_[index(group)] ? 0.0f : volume_[index(group)];
}

void AudioSystem::applyGroupGain(AudioGroup group) {
    for (AudioVoice* v : voices_) {
        if (v->group() == group) v->applyGain();
    }
}

void AudioSystem::pauseAll() {
    // Pauses are not counted: after two calls to pauseAll(), one resumeAll() starts the sound
    // again.
    if (paused_) return;
    paused_ = true;
    backend_->pauseAll();
}

void AudioSystem::resumeAll() {
    if (!paused_) return;
    paused_ = false;
    backend_->resumeAll();
}

void AudioSystem::update(double dt) { backend_->update(dt); }

void AudioSystem::endFrame(World& world) { update(world.time().frameDelta); }

std::shared_ptr<const AudioClip> AudioSystem::clip(const std::string& name) {
    return ClipLibrary::global().find(name);
}

}  // namespace eng
