#pragma once
// One named sound of the audio manager: a clip with its base volume and pitch, how much each
// play varies them, and the audio source the manager made for it.
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/core.h"

struct Sound {
    std::string name;
    std::shared_ptr<const eng::AudioClip> clip;
    float volume = 0.75f;
    float volumeVariance = 0.1f;  // relative spread: 0.1 is plus or minus 5 %
    float pitch = 1.0f;
    float pitchVariance = 0.1f;
    bool loop = false;
    // The master volume the sound answers to: the menu's music and sound switches mute these.
    eng::AudioGroup mixerGroup = eng::AudioGroup::Effects;
    // Made by the manager at creation; scene data leaves it out.
    eng::Ref<eng::AudioSource> source;
};
