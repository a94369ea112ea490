#pragma once
// Sound, as game and app code see it: clips by name and their scene field, audio sources (loop,
// volume, pitch, mixer group) and the audio system with each group's master volume. The sound
// device library stays inside the engine.
#include "engine/core.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipField.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
