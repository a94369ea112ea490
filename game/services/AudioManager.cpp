/*
 * Plays sounds by name through one audio source per entry, on an object kept across scene changes.
 * The manager that claims the instance builds the sources at creation; one whose claim fails
 * builds none and starts no music. Both play methods set volume and pitch afresh each time, so
 * nothing carries over from the previous play.
 */
#include "game/services/AudioManager.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "shared/Facts.h"

eng::Instance<AudioManager> AudioManager::instance;

ENG_REGISTER_COMPONENT(AudioManager, [](auto& t) { t.field("sounds", &AudioManager::sounds); });

void AudioManager::onCreate() {
    if (!instance.claim(this)) return;
    world().keepAcrossScenes(sceneObject());
    for (Sound& s : sounds) {
        auto& source = sceneObject().addComponent<eng::AudioSource>();
        source.clip = s.clip;
        source.loop = s.loop;
        source.group = s.mixerGroup;
        s.source = &source;
    }
}

void AudioManager::onSceneStart() {
    if (instance.get() != this) return;
    Play(musicForScene(world().sceneIndex()));
}

// The first band whose last index reaches the scene wins, so kBands must be in rising order and
// not empty. With bands ending at 5 and 10, scene 6 takes the second, and scene 11 falls back to
// the last band's music.
const char* AudioManager::musicForScene(int sceneIndex) {
    if (sceneIndex <= 0) return facts::kMenuMusic;
    for (const facts::Band& b : facts::kBands) {
        if (sceneIndex <= b.last) return b.music;
    }
    return facts::kBands.back().music;
}

Sound* AudioManager::find(const std::string& sound) {
    for (Sound& s : sounds) {
        if (s.name == sound) return &s;
    }
    return nullptr;
}

Sound* AudioManager::lookup(const std::string& sound) {
    Sound* s = find(sound);
    if (!s) eng::logInfo("Sound: " + sound + " not found!");
    return s;
}

void AudioManager::Play(const std::string& sound) {
    Sound* s = lookup(sound);
    if (!s || !s->source) return;
    eng::Random& random = world().cosmeticRandom();
    // The variance is the full width of the spread, as a fraction of the base value: 0.2 gives a
    // factor between 0.9 and 1.1.
    const float r1 = random.range(-s->volumeVariance / 2.0f, s->volumeVariance / 2.0f);
    const float r2 = random.range(-s->pitchVariance / 2.0f, s->pitchVariance / 2.0f);
    s->source->volume = s->volume * (1.0f + r1);
    s->source->pitch = s->pitch * (1.0f + r2);
    s->source->play();
}

// Leaves out the random spread so the caller gets an exact pitch. The argument multiplies the
// sound's own pitch: 0.8 with 1.5 plays at 1.2.
void AudioManager::PlayAtPitch(const std::string& sound, float pitch) {
    Sound* s = lookup(sound);
    if (!s || !s->source) return;
    s->source->volume = s->volume;
    s->source->pitch = s->pitch * pitch;
    s->source->play();
}

void AudioManager::Stop(const std::string& sound) {
    Sound* s = lookup(sound);
    if (s && s->source) s->source->stop();
}

void AudioManager::StopAllSong() {
    for (Sound& s : sounds) {
        if (s.source) s.source->stop();
    }
}
