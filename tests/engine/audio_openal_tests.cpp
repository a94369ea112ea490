// The OpenAL Soft backend, driven for real: through a loopback device (rendered into memory, so
// what was played can be measured) and through the null output device.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Log.h"

namespace {

using namespace eng;

// Never make a sound on the machine running the tests.
const bool kNullDriver = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

constexpr int kRate = 44100;

std::shared_ptr<const AudioClip> sine(const std::string& name, double seconds, double hz = 440.0) {
    std::vector<int16_t> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = int16_t(16000.0 * std::sin(2.0 * 3.14159265358979 * hz * double(i) / kRate));
    }
    return std::make_shared<AudioClip>(name, kRate, 1, std::move(s));
}

double rms(const std::vector<int16_t>& s) {
    double sum = 0.0;
    for (int16_t v : s) sum += double(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
}

class OpenAlLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullDriver);
        std::string error;
        auto backend = OpenAlBackend::openLoopback(kRate, error);
        ASSERT_NE(backend, nullptr) << error;
        al = backend.get();
        system = std::make_unique<AudioSystem>(std::move(backend));
    }
    // Renders the next stretch of output and returns its RMS.
    double renderRms(double seconds) {
        std::vector<int16_t> out(size_t(seconds * kRate) * 2);
        EXPECT_TRUE(al->render(out.data(), int(out.size() / 2)));
        return rms(out);
    }
    float sourceFloat(const AudioVoice& v, int param) {
        ALfloat value = -1.0f;
        alGetSourcef(al->nativeSource(v.id()), param, &value);
        return value;
    }

    OpenAlBackend* al = nullptr;
    std::unique_ptr<AudioSystem> system;
};

TEST_F(OpenAlLoopback, GainAndPitchReachTheOpenAlSource) {
    auto voice = system->createVoice(AudioGroup::Music);
    voice->setClip(sine("Tone", 0.5));
    ASSERT_NE(al->nativeSource(voice->id()), 0u);
    voice->setVolume(0.8f);
    voice->setPitch(1.25f);
    EXPECT_FLOAT_EQ(sourceFloat(*voice, AL_GAIN), 0.8f);
    EXPECT_FLOAT_EQ(sourceFloat(*voice, AL_PITCH), 1.25f);
    system->setGroupVolume(AudioGroup::Music, 0.5f);
    EXPECT_FLOAT_EQ(sourceFloat(*voice, AL_GAIN), 0.4f);
    system->setGroupMuted(AudioGroup::Music, true);
    EXPECT_FLOAT_EQ(sourceFloat(*voice, AL_GAIN), 0.0f);
    voice->setLoop(true);
    ALint looping = AL_FALSE;
    alGetSourcei(al->nativeSource(voice->id()), AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(OpenAlLoopback, PlayedClipIsHeardAtItsGainAndEndsAfterLengthOverPitch) {
    EXPECT_LT(renderRms(0.05), 1.0);  // nothing playing yet
    auto voice = system->createVoice();
    voice->setClip(sine("Tone", 0.4));
    voice->setVolume(1.0f);
    voice->setPitch(2.0f);  // 0.4 s of clip lasts 0.2 s
    voice->play();
    EXPECT_TRUE(voice->isPlaying());
    renderRms(0.01);
    const double loud = renderRms(0.04);  // t = 0.05
    EXPECT_GT(loud, 3000.0);

    // Half the volume: half the level, once the mixer's gain ramp has settled.
    voice->setVolume(0.5f);
    renderRms(0.02);
    const double half = renderRms(0.04);  // t = 0.11
    EXPECT_NEAR(half / loud, 0.5, 0.05);

    renderRms(0.06);  // t = 0.17
    EXPECT_TRUE(voice->isPlaying());
    renderRms(0.07);  // t = 0.24
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_LT(renderRms(0.05), 1.0);
}

TEST_F(OpenAlLoopback, GroupVolumeStopAndPauseAreHeard) {
    auto voice = system->createVoice(AudioGroup::Effects);
    voice->setClip(sine("Hum", 1.0));
    voice->setLoop(true);
    voice->play();
    const double full = renderRms(0.05);
    ASSERT_GT(full, 3000.0);
    system->setGroupVolume(AudioGroup::Effects, 0.25f);
    renderRms(0.02);  // let the gain change settle
    EXPECT_NEAR(renderRms(0.05) / full, 0.25, 0.05);

    system->pauseAll();
    EXPECT_TRUE(voice->isPlaying());
    renderRms(0.02);
    EXPECT_LT(renderRms(0.05), 1.0);
    system->resumeAll();
    renderRms(0.02);
    EXPECT_GT(renderRms(0.05), 500.0);

    voice->stop();
    EXPECT_FALSE(voice->isPlaying());
    renderRms(0.02);
    EXPECT_LT(renderRms(0.05), 1.0);
}

TEST(OpenAlNullDevice, OpensAndPlaysThroughTheNullOutput) {
    ASSERT_TRUE(kNullDriver);
    auto system = AudioSystem::createDevice();
    ASSERT_FALSE(system->silent()) << "the null output device should open";
    auto voice = system->createVoice();
    voice->setClip(sine("Blip", 0.05));
    voice->setVolume(0.3f);
    voice->play();
    EXPECT_TRUE(voice->isPlaying());
    // The null device mixes in real time: a 50 ms clip is over well within two seconds.
    const auto start = std::chrono::steady_clock::now();
    while (voice->isPlaying() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(voice->isPlaying());
}

TEST(OpenAlNullDevice, ANamedDeviceThatDoesNotExistIsAClearError) {
    std::string error;
    EXPECT_EQ(OpenAlBackend::open(error, "No Such Output Device"), nullptr);
    EXPECT_NE(error.find("No Such Output Device"), std::string::npos) << error;
}

TEST(OpenAlNullDevice, WithoutADeviceTheGameRunsSilentAfterOneWarning) {
    LogCapture log;
    auto system = AudioSystem::createDevice("No Such Output Device");
    EXPECT_TRUE(system->silent());
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.contains("runs without sound", LogLevel::Warning));
    // Voices still keep time, so game logic that waits for a sound to end still works.
    auto voice = system->createVoice();
    voice->setClip(sine("Blip", 0.1));
    voice->play();
    EXPECT_TRUE(voice->isPlaying());
    system->update(0.2);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

}  // namespace
