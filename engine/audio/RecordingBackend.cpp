/*
 * Simulates voice playback without producing sound. Setters and transport calls change a voice's
 * entry in a map, then pass through record(), which logs the call with the current simulated time.
 * Only update() moves that clock and the playback positions, so a caller that never calls it sees
 * a started voice play forever. Calls on an unknown voice id change nothing and log nothing.
 */
#include "engine/audio/RecordingBackend.h"

#include <cmath>

#include "engine/audio/AudioClip.h"

namespace eng {

VoiceId RecordingBackend::createVoice() {
    // Ids count up from 1 and are not reused after destroyVoice, so a stale id finds no voice and
    // 0 can mean "no particular voice".
    const VoiceId id = nextId_++;
    voices_.emplace(id, VoiceState{});
    return id;
}

void RecordingBackend::destroyVoice(VoiceId voice) { voices_.erase(voice); }

void RecordingBackend::record(AudioEventType type, VoiceId voice, float value) {
    if (!keepEvents_) return;
    AudioEvent e{type, voice, {}, value, time_};
    auto it = voices_.find(voice);
    // Callers change the state before recording, so a Clip event names the new clip. Voice 0 is
    // never in the map, which leaves the name empty for PauseAll and ResumeAll.
    if (it != voices_.end() && it->second.clip) e.clip = it->second.clip->name();
    // Bounded: dropping the older half in one go keeps the cost per event constant and the
    // vector's storage the same from then on.
    // Its whole storage at the first event, so a later frame that plays a sound never grows it.
    if (events_.capacity() < kMaxEvents) events_.reserve(kMaxEvents);
    // At 4096 events the oldest 2048 go, and the push below leaves 2049.
    if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
    events_.push_back(std::move(e));
}

void RecordingBackend::setClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    // A new clip does not inherit playback: the voice stays silent until the next play().
    it->second.playing = false;
    it->second.position = 0.0;
    it->second.clip = std::move(clip);
    record(AudioEventType::Clip, voice);
}

void RecordingBackend::setGain(VoiceId voice, float gain) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.gain = gain;
    record(AudioEventType::Gain, voice, gain);
}

void RecordingBackend::setPitch(VoiceId voice, float pitch) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.pitch = pitch;
    record(AudioEventType::Pitch, voice, pitch);
}

void RecordingBackend::setLooping(VoiceId voice, bool loop) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.loop = loop;
    record(AudioEventType::Loop, voice, loop ? 1.0f : 0.0f);
}

void RecordingBackend::play(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    VoiceState& v = it->second;
    v.position = 0.0;
    // A voice without a clip (or with an empty one) has nothing to play.
    v.playing = v.clip && v.clip->frameCount() > 0;
    // Counted and logged even when there was nothing to play.
    ++v.playCount;
    record(AudioEventType::Play, voice);
}

void RecordingBackend::stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.playing = false;
    it->second.position = 0.0;
    record(AudioEventType::Stop, voice);
}

bool RecordingBackend::isPlaying(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
}

void RecordingBackend::pauseAll() {
    // Voices keep their playing flag, so isPlaying() stays true during a pause.
    paused_ = true;
    record(AudioEventType::PauseAll, 0);
}

void RecordingBackend::resumeAll() {
    paused_ = false;
    record(AudioEventType::ResumeAll, 0);
}

void RecordingBackend::update(double dt) {
    if (dt <= 0.0) return;
    // The clock runs on during a pause, while positions hold still.
    time_ += dt;
    if (paused_) return;
    for (auto& [id, v] : voices_) {
        if (!v.playing) continue;
        // The clip is non-null here: play() sets playing only with a clip, and setClip() clears
        // it.
        const double length = v.clip->lengthSeconds();
        v.position += dt * v.pitch;
        if (v.position < length) continue;
        if (v.loop) {
            // Keeps the overshoot: 4.5 s into a 2 s clip becomes 0.5 s.
            v.position = std::fmod(v.position, length);
        } else {
            v.playing = false;
            v.position = 0.0;
        }
    }
}

std::vector<AudioEvent> RecordingBackend::eventsOf(AudioEventType type, VoiceId voice) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : events_) {
        if (e.type == type && (voice == 0 || e.voice == voice)) out.push_back(e);
    }
    return out;
}

// The pointer stays valid until that voice is destroyed, even as others are added.
const RecordingBackend::VoiceState* RecordingBackend::voice(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

}  // namespace eng
