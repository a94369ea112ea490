// AudioManager: named sounds on their own sources, per-play variance, the music of each scene,
// the one live manager across scene loads, and mixer groups reaching the master volumes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/services/AudioManager.h"

namespace {

// Plays named sounds through an AudioManager whose audio system records what reaches the backend
// instead of sounding it. The helpers build one-second mono clips of 1000 samples, wrap them in
// Sound records, and load a scene whose manager holds that list; starting the scene gives each
// record a source and begins the scene's music. Tests then call Play, Stop or StopAllSong and
// compare the sources with the recorded voices and events. Loading further scenes in the same
// world shows which manager stays in charge.
std::shared_ptr<const eng::AudioClip> makeClip(const std::string& name, double seconds = 1.0) {
    return std::make_shared<eng::AudioClip>(
        name, 1000, 1, std::vector<int16_t>(static_cast<size_t>(seconds * 1000), 100));
}

// Volume and pitch keep the defaults of Sound; only their spread is chosen here.
Sound makeSound(const std::string& name, float volumeVariance = 0.1f, float pitchVariance = 0.1f,
                eng::AudioGroup group = eng::AudioGroup::Effects) {
    Sound s;
    s.name = name;
    s.clip = makeClip(name);
    s.volumeVariance = volumeVariance;
    s.pitchVariance = pitchVariance;
    s.mixerGroup = group;
    return s;
}

std::vector<Sound> musicAndEffects() {
    std::vector<Sound> list;
    for (const char* track : {"Main Menu", "Theme", "Theme Music Garden", "Theme Music Night"}) {
        // No variance and looping, so music keeps its base values and is still playing however far
        // a test runs the clock.
        Sound s = makeSound(track, 0.0f, 0.0f, eng::AudioGroup::Music);
        s.loop = true;
        list.push_back(s);
    }
    list.push_back(makeSound("Coin Collect"));
    list.push_back(makeSound("Bounce"));
    return list;
}

class AudioManagerTest : public ::testing::Test {
protected:
    AudioManagerTest() {
        eng::setLogToStderr(false);
        // The world needs the audio system twice: as a system it is advanced with each frame, as a
        // service it can be found by the components.
        world.addSystem(audio.get());
        world.setService<eng::AudioSystem>(audio.get());
    }
    ~AudioManagerTest() override { eng::setLogToStderr(true); }

    // Loads a scene holding one manager with the given list; returns that manager.
    AudioManager* loadSceneWithManager(int index, std::vector<Sound> sounds) {
        // Set inside the builder, and may point to a manager that has already given up its place
        // to an earlier one; such a copy should be read before the next frame.
        AudioManager* made = nullptr;
        world.loadScene(index, "Scene " + std::to_string(index), [&](eng::World& w) {
            auto& object = w.createObject("Audio Manager");
            made = &object.addComponent<AudioManager>();
            // The list must be in place before the scene starts, because that is when the sources
            // are made from it.
            made->sounds = std::move(sounds);
        });
        return made;
    }

    bool playing(AudioManager& manager, const std::string& name) {
        Sound* s = manager.find(name);
        // An unknown name or a record without a source counts as not playing.
        return s && s->source && s->source->isPlaying();
    }

    // Declared before rec, which refers into it, and before world, so that the world and its
    // sources are destroyed while the audio system still exists.
    std::unique_ptr<eng::AudioSystem> audio = eng::AudioSystem::createRecording();
    eng::RecordingBackend& rec = *audio->recording();
    eng::World world;
};

TEST_F(AudioManagerTest, EachSoundGetsItsOwnSourceWithClipAndLoop) {
    AudioManager* m = loadSceneWithManager(0, musicAndEffects());
    ASSERT_EQ(AudioManager::instance.get(), m);
    EXPECT_EQ(m->sceneObject().getComponents<eng::AudioSource>().size(), m->sounds.size());
    for (const Sound& s : m->sounds) {
        ASSERT_TRUE(s.source) << s.name;
        EXPECT_EQ(s.source->clip, s.clip);
        EXPECT_EQ(s.source->loop, s.loop);
        EXPECT_EQ(s.source->group, s.mixerGroup);
    }
    // Separate sources let an effect sound over the music instead of cutting it off.
    EXPECT_NE(m->find("Theme")->source.get(), m->find("Bounce")->source.get());
}

TEST_F(AudioManagerTest, PlayVariesVolumeAndPitchWithinTheirSpread) {
    AudioManager* m = loadSceneWithManager(0, {makeSound("Bounce")});  // 0.75 / 1, spread 0.1
    // Points into the manager's list, which does not change size during the test, so it stays
    // valid through the loop.
    Sound& s = *m->find("Bounce");
    // The starting values lie outside any possible result, so the first play replaces all four.
    float minVolume = 10, maxVolume = 0, minPitch = 10, maxPitch = 0;
    for (int i = 0; i < 400; ++i) {
        m->Play("Bounce");
        minVolume = std::min(minVolume, s.source->volume);
        maxVolume = std::max(maxVolume, s.source->volume);
        minPitch = std::min(minPitch, s.source->pitch);
        maxPitch = std::max(maxPitch, s.source->pitch);
    }
    // The spread is the full width relative to the base value, half to each side: 0.75 times 0.95
    // is 0.7125 and 0.75 times 1.05 is 0.7875. Pitch runs from 0.95 to 1.05 in the same way.
    EXPECT_GE(minVolume, 0.7125f - 1e-6f);
    EXPECT_LE(maxVolume, 0.7875f + 1e-6f);
    EXPECT_GE(minPitch, 0.95f - 1e-6f);
    EXPECT_LE(maxPitch, 1.05f + 1e-6f);
    // It does vary, and covers most of the range.
    EXPECT_GT(maxVolume - minVolume, 0.05f);
    // The full widths are 0.075 for volume and 0.1 for pitch, so these limits ask the 400 plays to
    // span about two thirds of each.
    EXPECT_GT(maxPitch - minPitch, 0.07f);
    // What was set is what the backend got.
    const auto* state = rec.voice(s.source->voice()->id());
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->gain, s.source->volume);
    EXPECT_FLOAT_EQ(state->pitch, s.source->pitch);
}

TEST_F(AudioManagerTest, ZeroVarianceUsesTheBaseValuesExactly) {
    // Exact comparison is meant here: without variance the base value must come through with no
    // rounding from a random factor.
    Sound s = makeSound("Coin Collect", 0.0f, 0.0f);
    s.volume = 0.4f;
    s.pitch = 1.3f;
    AudioManager* m = loadSceneWithManager(0, {s});
    for (int i = 0; i < 5; ++i) {
        m->Play("Coin Collect");
        EXPECT_EQ(m->find("Coin Collect")->source->volume, 0.4f);
        EXPECT_EQ(m->find("Coin Collect")->source->pitch, 1.3f);
    }
}

TEST_F(AudioManagerTest, MissingNameLogsAndChangesNothing) {
    AudioManager* m = loadSceneWithManager(0, musicAndEffects());
    // Scene 0 starts its own music; stopping it and clearing the events means that a Play event
    // seen below could only come from one of the missing names.
    m->StopAllSong();
    rec.clearEvents();
    eng::LogCapture log;
    m->Play("Explosion");
    m->Stop("Thunder");
    m->Play("bounce");  // names compare exactly
    EXPECT_TRUE(log.contains("Sound: Explosion not found!", eng::LogLevel::Info));
    EXPECT_TRUE(log.contains("Sound: Thunder not found!", eng::LogLevel::Info));
    EXPECT_TRUE(log.contains("Sound: bounce not found!", eng::LogLevel::Info));
    // A missing name is reported as information, not as a warning.
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 0);
    EXPECT_TRUE(rec.eventsOf(eng::AudioEventType::Play).empty());
}

TEST_F(AudioManagerTest, DuplicateNamesActOnTheFirstRecordOnly) {
    Sound first = makeSound("Bounce", 0.0f, 0.0f);
    first.volume = 0.2f;
    Sound second = makeSound("Bounce", 0.0f, 0.0f);
    second.volume = 0.9f;
    AudioManager* m = loadSceneWithManager(0, {first, second});
    m->Play("Bounce");
    EXPECT_TRUE(m->sounds[0].source->isPlaying());
    EXPECT_FALSE(m->sounds[1].source->isPlaying());
    EXPECT_EQ(m->sounds[0].source->volume, 0.2f);
    // Started directly on its source, since Play by name cannot reach the second record; this
    // gives Stop something it must leave alone.
    m->sounds[1].source->play();
    m->Stop("Bounce");
    EXPECT_FALSE(m->sounds[0].source->isPlaying());
    EXPECT_TRUE(m->sounds[1].source->isPlaying());
}

TEST_F(AudioManagerTest, PlayingAgainRestartsInsteadOfOverlapping) {
    // The list has no menu track, so the scene's music finds nothing to play and the event count
    // below holds only the two plays of this test.
    AudioManager* m = loadSceneWithManager(0, {makeSound("Bounce")});
    m->Play("Bounce");
    // Half of the one-second clip, so the sound is still playing when it is started again.
    world.frame(0.5f);
    const eng::VoiceId id = m->find("Bounce")->source->voice()->id();
    EXPECT_GT(rec.voice(id)->position, 0.0);
    m->Play("Bounce");
    // The same voice is reused: its play count goes up and its position returns to zero, with no
    // second voice beside it.
    EXPECT_EQ(rec.voice(id)->playCount, 2);
    EXPECT_EQ(rec.voice(id)->position, 0.0);
    EXPECT_EQ(rec.eventsOf(eng::AudioEventType::Play).size(), 2u);
    int playingVoices = 0;
    for (const Sound& s : m->sounds) playingVoices += s.source->isPlaying() ? 1 : 0;
    EXPECT_EQ(playingVoices, 1);
}

TEST_F(AudioManagerTest, StopAllSongCutsEffectsAsWellAsMusic) {
    AudioManager* m = loadSceneWithManager(0, musicAndEffects());
    m->Play("Coin Collect");
    // Both kinds must be playing first, or the check after StopAllSong() would prove nothing.
    ASSERT_TRUE(playing(*m, "Main Menu"));
    ASSERT_TRUE(playing(*m, "Coin Collect"));
    m->StopAllSong();
    for (const Sound& s : m->sounds) EXPECT_FALSE(s.source->isPlaying()) << s.name;
}

struct MusicCase {
    int sceneIndex;
    const char* track;
};

// Takes its parameter through WithParamInterface because the base fixture already derives from
// Test.
class AudioManagerMusicTest : public AudioManagerTest,
                              public ::testing::WithParamInterface<MusicCase> {};

TEST_P(AudioManagerMusicTest, FirstSceneStartPlaysItsTrack) {
    const MusicCase c = GetParam();
    EXPECT_STREQ(AudioManager::musicForScene(c.sceneIndex), c.track);
    AudioManager* m = loadSceneWithManager(c.sceneIndex, musicAndEffects());
    for (const Sound& s : m->sounds) {
        // Checks every sound in the list, so a second track or an effect playing along would fail
        // too.
        EXPECT_EQ(s.source->isPlaying(), s.name == c.track) << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, AudioManagerMusicTest,
    ::testing::Values(MusicCase{0, "Main Menu"}, MusicCase{1, "Theme"}, MusicCase{15, "Theme"},
                      MusicCase{16, "Theme Music Garden"}, MusicCase{30, "Theme Music Garden"},
                      MusicCase{31, "Theme Music Night"}, MusicCase{45, "Theme Music Night"}));

TEST_F(AudioManagerTest, FirstManagerOutlivesSceneLoadsAndCopiesRemoveThemselves) {
    AudioManager* first = loadSceneWithManager(0, musicAndEffects());
    // Tells after the later load whether the first manager still exists, which the raw pointer
    // cannot.
    eng::Ref<AudioManager> firstRef(first);
    world.frame(1.0f / 60);

    // A later scene brings its own manager with a different list.
    AudioManager* copy = loadSceneWithManager(1, {makeSound("Other")});
    // Read before the next frame, while the copy marked for destruction can still be looked at.
    EXPECT_TRUE(copy->sceneObject().isDestroyed());
    EXPECT_TRUE(copy->sounds[0].source.get() == nullptr);  // it set nothing up
    world.frame(1.0f / 60);

    // The frame just run is where marked objects would be gone, so this shows that the kept
    // manager was not among them.
    ASSERT_TRUE(firstRef);
    EXPECT_EQ(AudioManager::instance.get(), first);
    // The kept manager's sources survive, and it still answers the old list.
    EXPECT_TRUE(playing(*first, "Main Menu"));  // its first scene's music carries on
    first->Play("Bounce");
    EXPECT_TRUE(playing(*first, "Bounce"));
    eng::LogCapture log;
    first->Play("Other");
    EXPECT_TRUE(log.contains("Sound: Other not found!"));
    // Its scene start ran once: loading a level did not replay anything by itself.
    EXPECT_EQ(
        rec.eventsOf(eng::AudioEventType::Play, first->find("Theme")->source->voice()->id()).size(),
        0u);
}

TEST_F(AudioManagerTest, MixerGroupsFollowTheMasterVolumes) {
    AudioManager* m = loadSceneWithManager(0, musicAndEffects());
    m->Play("Bounce");
    // Already playing as the music of scene 0, so only the effect had to be started.
    eng::AudioVoice* music = m->find("Main Menu")->source->voice();
    eng::AudioVoice* effect = m->find("Bounce")->source->voice();
    ASSERT_TRUE(music && effect);
    audio->setGroupMuted(eng::AudioGroup::Music, true);
    // Muting works on the gain that results from the group; the other group's voice keeps
    // sounding.
    EXPECT_EQ(music->effectiveGain(), 0.0f);
    EXPECT_GT(effect->effectiveGain(), 0.0f);
    audio->setGroupMuted(eng::AudioGroup::Music, false);
    audio->setGroupMuted(eng::AudioGroup::Effects, true);
    EXPECT_GT(music->effectiveGain(), 0.0f);
    EXPECT_EQ(effect->effectiveGain(), 0.0f);
}

}  // namespace
