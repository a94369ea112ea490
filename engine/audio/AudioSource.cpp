/*
 * Drives one voice from a component's public fields. acquire() gets the voice from the world's
 * AudioSystem, at creation if the service is there and otherwise at the first play(). From then on
 * sync() carries changed fields over to the voice, before each start and once per frame. Until a
 * voice exists, stop() does nothing and isPlaying() is false.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClipField.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/Reflect.h"

namespace eng {

ENG_REGISTER_ENUM(AudioGroup,
                  {{"Music", int(AudioGroup::Music)}, {"Effects", int(AudioGroup::Effects)}});

ENG_REGISTER_COMPONENT(AudioSource, [](auto& t) {
    t.field("clip", &AudioSource::clip);
    t.field("loop", &AudioSource::loop);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("group", &AudioSource::group);
    t.method("play", &AudioSource::play);
    t.method("stop", &AudioSource::stop);
});

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

// A missing system is not remembered, so each play() tries again; only the warning is limited to
// once per source.
bool AudioSource::acquire() {
    if (voice_) return true;
    World* world = sceneObject().world();
    AudioSystem* system = world ? world->service<AudioSystem>() : nullptr;
    if (!system) {
        if (!warnedNoSystem_) {
            logWarning("audio: AudioSource on '" + sceneObject().name +
                       "' has no AudioSystem to play through");
            warnedNoSystem_ = true;
        }
        return false;
    }
    voice_ = system->createVoice(group);
    return true;
}

// Needs voice_ to be set. Only differences are sent, because setting a clip stops the voice: doing
// it every frame would cut the sound off.
void AudioSource::sync() {
    if (voice_->clip() != clip) voice_->setClip(clip);
    if (voice_->loop() != loop) voice_->setLoop(loop);
    if (voice_->group() != group) voice_->setGroup(group);
    // The voice clamps what it is given; compare against what it would store.
    if (voice_->volume() != AudioVoice::clampVolume(volume)) voice_->setVolume(volume);
    // A pitch of 20 is stored as 8, so comparing the raw field would find a difference every
    // frame.
    if (voice_->pitch() != AudioVoice::clampPitch(pitch)) voice_->setPitch(pitch);
}

// Checks for the service first, so that creating an object in a world without audio logs nothing;
// the warning waits for a play().
void AudioSource::onCreate() {
    if (sceneObject().world() && sceneObject().world()->service<AudioSystem>()) acquire();
}

void AudioSource::play() {
    if (!acquire()) return;
    sync();
    voice_->play();
}

void AudioSource::stop() {
    if (voice_) voice_->stop();
}

bool AudioSource::isPlaying() const { return voice_ && voice_->isPlaying(); }

void AudioSource::onFrame() {
    if (voice_) sync();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { voice_.reset(); }

}  // namespace eng
