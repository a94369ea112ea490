// The audio system on the recording backend: what reaches the backend, master volumes, simulated
// playback time, pause, the clip library and the AudioSource component.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/scene/Json.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipField.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/audio/WavCodec.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/LoadContext.h"
#include "support/scratch_dir.h"

namespace {

using namespace eng;

// A clip of the given length in seconds at 1 kHz, mono.
std::shared_ptr<const AudioClip> makeClip(const std::string& name, double seconds) {
    // At 1000 Hz one sample is one millisecond, so 0.5 s gives 500 samples. Rounding keeps a
    // product just under a whole number from losing a sample. The constant value 100 is enough, as
    // these tests look at names, lengths and playback time and not at the sound.
    return std::make_shared<AudioClip>(
        name, 1000, 1, std::vector<int16_t>(size_t(std::lround(seconds * 1000)), 100));
}

class AudioSystemTest : public ::testing::Test {
protected:
    // Declared before rec, which is initialised from it; swapping the two would read system before
    // it exists. Each test gets a fresh system, so event counts start anew.
    std::unique_ptr<AudioSystem> system = AudioSystem::createRecording();
    RecordingBackend& rec = *system->recording();
};

TEST_F(AudioSystemTest, VolumeAndPitchReachTheBackend) {
    auto voice = system->createVoice(AudioGroup::Effects);
    voice->setClip(makeClip("Tick", 0.5));
    voice->setVolume(0.7f);
    voice->setPitch(1.05f);
    voice->setLoop(true);
    voice->play();

    // Points at the backend's own record of the voice, so the checks further down see later
    // changes without fetching it again.
    const auto* state = rec.voice(voice->id());
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->gain, 0.7f);
    EXPECT_FLOAT_EQ(state->pitch, 1.05f);
    EXPECT_TRUE(state->loop);
    EXPECT_TRUE(state->playing);

    const auto plays = rec.eventsOf(AudioEventType::Play, voice->id());
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "Tick");
    // Only the last pitch event is compared; others may have been recorded on the way to it.
    const auto pitches = rec.eventsOf(AudioEventType::Pitch, voice->id());
    ASSERT_FALSE(pitches.empty());
    EXPECT_FLOAT_EQ(pitches.back().value, 1.05f);

    // Out-of-range values are held to what a device accepts.
    voice->setVolume(-2.0f);
    voice->setPitch(0.0f);
    EXPECT_FLOAT_EQ(state->gain, 0.0f);
    EXPECT_FLOAT_EQ(state->pitch, AudioVoice::kMinPitch);
    // NaN compares false with everything, so a plain range check can let it through. The gain must
    // still come out as a number.
    voice->setVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(state->gain, 0.0f);
}

TEST_F(AudioSystemTest, GroupMasterVolumeScalesEveryVoiceOfThatGroupOnly) {
    auto music = system->createVoice(AudioGroup::Music);
    auto effect = system->createVoice(AudioGroup::Effects);
    music->setVolume(0.8f);
    effect->setVolume(0.5f);

    // The backend gets voice volume times group volume: 0.8 * 0.25 = 0.2. The effect stays at its
    // own 0.5.
    system->setGroupVolume(AudioGroup::Music, 0.25f);
    EXPECT_FLOAT_EQ(rec.voice(music->id())->gain, 0.2f);
    EXPECT_FLOAT_EQ(rec.voice(effect->id())->gain, 0.5f);

    // Muting keeps the volume for later; a voice moved between groups takes the new factor.
    system->setGroupMuted(AudioGroup::Effects, true);
    EXPECT_FLOAT_EQ(rec.voice(effect->id())->gain, 0.0f);
    // Setting a volume under mute must not make the voice audible, yet the new 0.6 has to be there
    // once the group is unmuted.
    effect->setVolume(0.6f);
    EXPECT_FLOAT_EQ(rec.voice(effect->id())->gain, 0.0f);
    system->setGroupMuted(AudioGroup::Effects, false);
    EXPECT_FLOAT_EQ(rec.voice(effect->id())->gain, 0.6f);
    // Changing group must send the gain again at once: 0.6 * 0.25 = 0.15.
    effect->setGroup(AudioGroup::Music);
    EXPECT_FLOAT_EQ(rec.voice(effect->id())->gain, 0.15f);
    EXPECT_FLOAT_EQ(effect->effectiveGain(), 0.15f);

    // A voice made after the change starts with it.
    auto later = system->createVoice(AudioGroup::Music);
    EXPECT_FLOAT_EQ(rec.voice(later->id())->gain, 0.25f);
    // Group volumes are capped at 1.
    system->setGroupVolume(AudioGroup::Music, 3.0f);
    EXPECT_FLOAT_EQ(system->groupVolume(AudioGroup::Music), 1.0f);
}

// One clip and the two times that bracket its end. The end is clipSeconds / pitch, so 0.4 s at
// pitch 0.5 ends at 0.8 s, and the bounds sit one 0.05 s step to either side. The looping case is
// checked at 0.9 s, three lengths in.
struct PlayTimeCase {
    double clipSeconds;
    float pitch;
    bool loop;
    double stillPlayingAt;
    double stoppedBy;  // < 0: never stops
};

TEST_F(AudioSystemTest, OneShotsStopAfterLengthOverPitchAndLoopsDoNot) {
    const std::vector<PlayTimeCase> cases = {
        {1.0, 1.0f, false, 0.95, 1.05},
        {1.0, 2.0f, false, 0.45, 0.55},
        {0.4, 0.5f, false, 0.75, 0.85},
        {0.3, 1.0f, true, 0.9, -1.0},
    };
    for (const PlayTimeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clipSeconds << " s at pitch " << c.pitch << (c.loop ? " looping" : ""));
        auto voice = system->createVoice();
        voice->setClip(makeClip("Clip", c.clipSeconds));
        voice->setPitch(c.pitch);
        voice->setLoop(c.loop);
        EXPECT_FALSE(voice->isPlaying());
        voice->play();
        double t = 0.0;
        // The 1e-9 absorbs rounding in the summed t; without it the last step before a bound such
        // as 0.95 could be dropped.
        for (; t + 0.05 <= c.stillPlayingAt + 1e-9; t += 0.05) system->update(0.05);
        EXPECT_TRUE(voice->isPlaying()) << "at " << t;
        // A looping clip is run on to 5 s, more than sixteen times its 0.3 s length. The loop
        // below carries on from the current t and does not start over.
        const double end = c.stoppedBy < 0 ? 5.0 : c.stoppedBy;
        for (; t + 0.05 <= end + 1e-9; t += 0.05) system->update(0.05);
        EXPECT_EQ(voice->isPlaying(), c.stoppedBy < 0) << "at " << t;
    }
}

TEST_F(AudioSystemTest, PlayRestartsFromTheBeginningAndStopEndsIt) {
    auto voice = system->createVoice();
    voice->setClip(makeClip("Song", 1.0));
    voice->play();
    system->update(0.8);
    voice->play();  // restart, not a second copy
    EXPECT_DOUBLE_EQ(rec.voice(voice->id())->position, 0.0);
    // 0.8 s twice is 1.6 s, past the clip's 1.0 s, so it can only still be playing if the second
    // play() went back to the start.
    system->update(0.8);
    EXPECT_TRUE(voice->isPlaying());
    voice->stop();
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(rec.eventsOf(AudioEventType::Play, voice->id()).size(), 2u);
    // The single Stop is the explicit one; restarting a playing voice records no Stop of its own.
    EXPECT_EQ(rec.eventsOf(AudioEventType::Stop, voice->id()).size(), 1u);

    // Without a clip there is nothing to play.
    auto empty = system->createVoice();
    empty->play();
    EXPECT_FALSE(empty->isPlaying());
}

TEST_F(AudioSystemTest, PauseAllHoldsPlaybackWhereItIs) {
    auto voice = system->createVoice();
    voice->setClip(makeClip("Song", 1.0));
    voice->play();
    system->update(0.5);
    system->pauseAll();
    system->pauseAll();  // twice is once
    // Ten times the clip's length, so any time leaking through the pause would end it.
    system->update(10.0);
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_NEAR(rec.voice(voice->id())->position, 0.5, 1e-9);
    system->resumeAll();
    // 0.5 + 0.45 = 0.95 s, just short of the end; the next 0.1 s passes it.
    system->update(0.45);
    EXPECT_TRUE(voice->isPlaying());
    system->update(0.1);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(rec.eventsOf(AudioEventType::PauseAll).size(), 1u);
    EXPECT_EQ(rec.eventsOf(AudioEventType::ResumeAll).size(), 1u);
}

TEST(AudioSystemLifetime, VoicesAreReleasedAndMayOutliveTheSystem) {
    auto system = AudioSystem::createRecording();
    RecordingBackend& rec = *system->recording();
    auto a = system->createVoice();
    {
        // The voice is released when its handle goes out of scope, with no call to the system.
        auto b = system->createVoice();
        EXPECT_EQ(rec.voiceCount(), 2u);
    }
    EXPECT_EQ(rec.voiceCount(), 1u);
    // The backend goes with the system, so rec must not be used from here on; only the voice's own
    // handle may be.
    system.reset();
    // The orphaned voice keeps its settings and plays nothing.
    a->setVolume(0.3f);
    a->play();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FLOAT_EQ(a->volume(), 0.3f);
}

// The directory is static, so every call names the same one. The test below deletes it when done,
// so another user would have to create it again first.
std::string tempDir() {
    static const testsupport::ScratchDir dir("ds_audio_library");
    return dir.str();
}

TEST(AudioClipLibrary, SearchesThePathInOrderAndWarnsOncePerMissingName) {
    const std::string dir = tempDir();
    std::filesystem::create_directories(dir + "/first");
    std::filesystem::create_directories(dir + "/second");
    std::ofstream(dir + "/first/Chime.wav") << "not audio";
    // 800 samples at 8000 Hz make the 0.1 s checked below.
    PcmBuffer pcm{8000, 1, std::vector<int16_t>(800, 5)};
    std::string error;
    ASSERT_TRUE(WavCodec::writeFile(dir + "/second/Chime.wav", pcm, error)) << error;

    ClipLibrary lib;
    // The clip's name takes the place of {} in each pattern. The order matters here: the
    // unreadable Chime.wav is met first.
    lib.setSearchPath({dir + "/first/{}.wav", dir + "/second/{}.wav"});
    LogCapture log;
    // The broken first file does not hide the good second one.
    auto clip = lib.find("Chime");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Chime");
    EXPECT_DOUBLE_EQ(clip->lengthSeconds(), 0.1);
    EXPECT_EQ(lib.find("Chime"), clip);  // cached

    EXPECT_EQ(lib.find("Nope"), nullptr);
    EXPECT_EQ(lib.find("Nope"), nullptr);
    // One warning for two lookups of the missing name. It also shows that passing over the broken
    // first/Chime.wav logged no warning.
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("'Nope' not found", LogLevel::Warning));

    // Only a broken file: the reason is given.
    lib.setSearchPath({dir + "/first/{}.wav"});
    // Drops the Chime found earlier; a cached clip would be returned without the broken file being
    // opened.
    lib.clear();
    EXPECT_EQ(lib.tryFind("Chime", error), nullptr);
    EXPECT_NE(error.find("not a RIFF/WAVE"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(AudioClipLibrary, FindsTheRenderedClipsByName) {
    // No search path is set, so this relies on the library's default one leading to the rendered
    // clips.
    ClipLibrary lib;
    auto clip = lib.find("Button Click");
    ASSERT_NE(clip, nullptr) << "rendered clips missing from " << DS_GENERATED_DIR;
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_GT(clip->frameCount(), 0u);
}

TEST(AudioClipField, SceneFilesNameClipsAndUnknownNamesAreRefused) {
    // The field codec looks names up in the global library, so adding the clip there lets it be
    // found without a file. Being global, the entry can be seen by later tests in the same
    // process.
    ClipLibrary::global().add(makeClip("Field Test Clip", 0.2));
    LoadContext ctx("scene.json", DS_ASSET_DIR);
    std::shared_ptr<const AudioClip> clip;
    ASSERT_TRUE(
        FieldCodec<std::shared_ptr<const AudioClip>>::read(Json("Field Test Clip"), clip, ctx));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Field Test Clip");
    // A JSON null is a valid value meaning no clip: the read succeeds and empties a field that
    // held one.
    EXPECT_TRUE(FieldCodec<std::shared_ptr<const AudioClip>>::read(Json(nullptr), clip, ctx));
    EXPECT_EQ(clip, nullptr);

    EXPECT_FALSE(
        FieldCodec<std::shared_ptr<const AudioClip>>::read(Json("No Such Clip"), clip, ctx));
    EXPECT_NE(ctx.error().find("'No Such Clip' not found"), std::string::npos) << ctx.error();
    // A fresh context, so the error checked below can only come from this read and not from the
    // failed one above.
    LoadContext ctx2("scene.json", DS_ASSET_DIR);
    EXPECT_FALSE(FieldCodec<std::shared_ptr<const AudioClip>>::read(Json(3), clip, ctx2));
    EXPECT_NE(ctx2.error().find("expected an audio clip name"), std::string::npos);
}

class AudioSourceTest : public ::testing::Test {
protected:
    // Both registrations are needed: the service is how an AudioSource finds the system, and
    // addSystem makes world.frame() advance its playback time.
    AudioSourceTest() {
        world.setService<AudioSystem>(system.get());
        world.addSystem(system.get());
    }
    // Runs before any member is destroyed, so both are still alive. The world is declared last and
    // goes first, which lets its components release their voices while the system still exists.
    ~AudioSourceTest() override { world.removeSystem(system.get()); }

    std::unique_ptr<AudioSystem> system = AudioSystem::createRecording();
    RecordingBackend& rec = *system->recording();
    World world;
};

TEST_F(AudioSourceTest, PlaysItsFieldsThroughTheWorldsAudioSystem) {
    SceneObject& obj = world.createObject("Speaker");
    auto& src = obj.addComponent<AudioSource>();
    // The voice is there as soon as the component is added, before any play().
    ASSERT_NE(src.voice(), nullptr);
    src.clip = makeClip("Jingle", 0.5);
    src.volume = 0.6f;
    src.pitch = 0.9f;
    src.group = AudioGroup::Music;
    system->setGroupVolume(AudioGroup::Music, 0.5f);
    // Fields are plain data until play() hands them to the voice. The gain becomes 0.6 * 0.5 =
    // 0.3.
    src.play();
    const auto* state = rec.voice(src.voice()->id());
    EXPECT_TRUE(src.isPlaying());
    EXPECT_FLOAT_EQ(state->gain, 0.3f);
    EXPECT_FLOAT_EQ(state->pitch, 0.9f);
    EXPECT_EQ(rec.eventsOf(AudioEventType::Play).back().clip, "Jingle");

    // A field changed while it sounds is heard from the next frame on.
    src.volume = 0.2f;
    // The frame picks up the changed field: 0.2 * 0.5 = 0.1.
    world.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(state->gain, 0.1f);
    // Nothing changed: no further calls reach the backend.
    const size_t before = rec.events().size();
    world.frame(1.0f / 60);
    EXPECT_EQ(rec.events().size(), before);

    // The world's frames drive playback time: a 0.5 s clip at pitch 0.9 ends after ~0.556 s.
    for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
    // 32 frames have run by now, counting the two above: 0.533 s at pitch 0.9 is 0.48 s of clip.
    // Six more make 0.633 s, or 0.57 s of clip, past its 0.5 s.
    EXPECT_TRUE(src.isPlaying());
    for (int i = 0; i < 6; ++i) world.frame(1.0f / 60);
    EXPECT_FALSE(src.isPlaying());
}

TEST_F(AudioSourceTest, DeactivatingStopsAndDestroyingReleasesTheVoice) {
    SceneObject& obj = world.createObject("Speaker");
    auto& src = obj.addComponent<AudioSource>();
    src.clip = makeClip("Loop", 1.0);
    src.loop = true;
    src.play();
    EXPECT_TRUE(src.isPlaying());
    obj.setActive(false);
    EXPECT_FALSE(src.isPlaying());
    obj.setActive(true);
    src.play();
    // Still one voice after stopping and playing again: the component keeps its voice and does not
    // make another.
    EXPECT_EQ(rec.voiceCount(), 1u);
    world.destroy(obj);
    // The count is taken after a frame, so the release may wait until then.
    world.frame(1.0f / 60);
    EXPECT_EQ(rec.voiceCount(), 0u);
}

TEST(AudioSourceWithoutSystem, WarnsOnceAndStaysSilent) {
    World world;
    SceneObject& obj = world.createObject("Mute");
    auto& src = obj.addComponent<AudioSource>();
    src.clip = makeClip("Nothing", 0.1);
    // Capture starts after the component was added, so only messages from the two play() calls are
    // counted.
    LogCapture log;
    src.play();
    src.play();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("has no AudioSystem"));
}

}  // namespace
