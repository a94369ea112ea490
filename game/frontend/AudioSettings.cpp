/*
 * Turns two on/off switches into stored integers and audio group mutes. Reads prefer the store and
 * fall back to the audio system's mute flags, while a write updates whichever of the two exist. A
 * switch is the inverse of a mute, so the value flips on its way to or from the audio system.
 */
#include "game/frontend/AudioSettings.h"

#include "engine/audio.h"
#include "engine/core.h"
#include "engine/prefs.h"
#include "game/frontend/SettingsStore.h"

namespace {

eng::AudioGroup groupOf(bool music) { return music ? eng::AudioGroup::Music : eng::AudioGroup::Effects; }

eng::PrefStore* settingsStoreOf(eng::World& world) {
    const auto* settings = world.service<SettingsStore>();
    return settings ? settings->store : nullptr;
}

}  // namespace

AudioSettings::AudioSettings(eng::World& world)
    : store_(settingsStoreOf(world)), audio_(world.service<eng::AudioSystem>()) {}

bool AudioSettings::read(const char* key, bool groupIsMusic) const {
    // A key not yet stored counts as on, through the default of 1.
    if (store_) return store_->getInt(key, 1) != 0;
    return audio_ ? !audio_->groupMuted(groupOf(groupIsMusic)) : true;
}

void AudioSettings::write(const char* key, bool on, bool groupIsMusic) {
    if (store_) {
        store_->setInt(key, on ? 1 : 0);
    } else {
        // Static, so the warning appears once per process however many AudioSettings objects are
        // made.
        static bool warned = false;
        if (!warned) {
            eng::logWarning("AudioSettings: no settings store; the switches last this session only");
            warned = true;
        }
    }
    if (audio_) audio_->setGroupMuted(groupOf(groupIsMusic), !on);
}

bool AudioSettings::musicOn() const { return read(kMusicKey, true); }
bool AudioSettings::soundOn() const { return read(kSoundKey, false); }
void AudioSettings::setMusicOn(bool on) { write(kMusicKey, on, true); }
void AudioSettings::setSoundOn(bool on) { write(kSoundKey, on, false); }

void AudioSettings::apply() const {
    if (!audio_) return;
    audio_->setGroupMuted(eng::AudioGroup::Music, !musicOn());
    audio_->setGroupMuted(eng::AudioGroup::Effects, !soundOn());
}
