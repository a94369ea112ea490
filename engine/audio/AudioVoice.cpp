/*
 * Keeps the settings of one voice and forwards them to the backend under its id. Setters store the
 * value before sending it, so settings stay readable after the system is gone, when play() and
 * stop() do nothing.
 */
#include "engine/audio/AudioVoice.h"

#include "engine/audio/AudioSystem.h"

namespace eng {

AudioVoice::AudioVoice(AudioSystem* system, VoiceId id, AudioGroup group)
    : system_(system), id_(id), group_(group) {
    // Gives the backend voice its group's current gain, so one made in a muted group starts at 0.
    applyGain();
}

AudioVoice::~AudioVoice() {
    // If the system went first, it has already destroyed the backend voice.
    if (system_) {
        system_->backend().destroyVoice(id_);
        system_->forget(this);
    }
}

void AudioVoice::setClip(std::shared_ptr<const AudioClip> clip) {
    clip_ = std::move(clip);
    if (system_) system_->backend().setClip(id_, clip_);
}

void AudioVoice::setLoop(bool loop) {
    loop_ = loop;
    if (system_) system_->backend().setLooping(id_, loop);
}

void AudioVoice::setVolume(float volume) {
    volume_ = clampVolume(volume);
    applyGain();
}

void AudioVoice::setPitch(float pitch) {
    pitch_ = clampPitch(pitch);
    if (system_) system_->backend().setPitch(id_, pitch_);
}

void AudioVoice::setGroup(AudioGroup group) {
    group_ = group;
    applyGain();
}

void AudioVoice::play() {
    if (system_) system_->backend().play(id_);
}

void AudioVoice::stop() {
    if (system_) system_->backend().stop(id_);
}

bool AudioVoice::isPlaying() const { return system_ && system_->backend().isPlaying(id_); }

float AudioVoice::effectiveGain() const {
    // Volume 0.5 in a group at 0.4 gives 0.2. Volume has no upper limit, so the result can exceed
    // 1.
    return system_ ? volume_ * system_->groupGain(group_) : 0.0f;
}

void AudioVoice::applyGain() {
    if (system_) system_->backend().setGain(id_, effectiveGain());
}

}  // namespace eng
