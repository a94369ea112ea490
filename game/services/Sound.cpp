/*
 * Registers the fields of a sound record by name, so that scene data can fill in all of them but
 * the run-time source.
 */
#include "game/services/Sound.h"

#include "engine/audio.h"
#include "engine/reflect.h"
#include "engine/scene.h"

ENG_REGISTER_STRUCT(Sound, [](auto& t) {
    t.field("name", &Sound::name);
    t.field("clip", &Sound::clip);
    t.field("volume", &Sound::volume);
    t.field("volumeVariance", &Sound::volumeVariance);
    t.field("pitch", &Sound::pitch);
    t.field("pitchVariance", &Sound::pitchVariance);
    t.field("loop", &Sound::loop);
    t.field("mixerGroup", &Sound::mixerGroup);
});
