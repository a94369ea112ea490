// Long clips (music) get their OpenAL buffer at their first play instead of when set on a
// voice; what is heard must not change. Rendered through a loopback device.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/OpenAlBackend.h"

namespace {

using namespace eng;

const bool kNullDriver = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();
constexpr int kRate = 44100;

std::shared_ptr<const AudioClip> tone(double seconds, int channels) {
    std::vector<int16_t> s(size_t(seconds * kRate) * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = int16_t(12000.0 * std::sin(2.0 * 3.14159265358979 * 330.0 * double(i / size_t(channels)) / kRate));
    }
    return std::make_shared<AudioClip>("tone", kRate, channels, std::move(s));
}

double renderRms(OpenAlBackend& al, double seconds) {
    std::vector<int16_t> out(size_t(seconds * kRate) * 2);
    EXPECT_TRUE(al.render(out.data(), int(out.size() / 2)));
    double sum = 0.0;
    for (int16_t v : out) sum += double(v) * v;
    return std::sqrt(sum / double(out.size()));
}

ALint bufferOf(OpenAlBackend& al, VoiceId v) {
    ALint b = -1;
    alGetSourcei(al.nativeSource(v), AL_BUFFER, &b);
    return b;
}

TEST(OpenAlLongClip, IsUploadedAtItsFirstPlayAndSoundsLikeAShortOne) {
    ASSERT_TRUE(kNullDriver);
    std::string error;
    auto al = OpenAlBackend::openLoopback(kRate, error);
    ASSERT_NE(al, nullptr) << error;
    const auto longClip = tone(8.0, 2);   // 1.4 MB of samples
    const auto shortClip = tone(0.5, 2);  // 88 KB

    const VoiceId music = al->createVoice();
    const VoiceId effect = al->createVoice();
    al->setClip(music, longClip);
    al->setClip(effect, shortClip);
    EXPECT_EQ(bufferOf(*al, music), 0) << "a long clip waits for its first play";
    EXPECT_NE(bufferOf(*al, effect), 0) << "a short clip is uploaded at once";
    EXPECT_FALSE(al->isPlaying(music));
    EXPECT_LT(renderRms(*al, 0.1), 1.0);

    al->play(music);
    EXPECT_NE(bufferOf(*al, music), 0);
    EXPECT_TRUE(al->isPlaying(music));
    const double playing = renderRms(*al, 0.2);
    EXPECT_GT(playing, 1000.0);

    // Stopped and played again: the same buffer, the same sound.
    const ALint first = bufferOf(*al, music);
    al->stop(music);
    EXPECT_FALSE(al->isPlaying(music));
    al->play(music);
    EXPECT_EQ(bufferOf(*al, music), first);
    EXPECT_NEAR(renderRms(*al, 0.2), playing, playing * 0.05);
    al->stop(music);

    // The same clip set on another voice now shares the uploaded buffer at once.
    const VoiceId second = al->createVoice();
    al->setClip(second, longClip);
    EXPECT_EQ(bufferOf(*al, second), first);

    // Set and replaced before any play: never uploaded, and the replacement plays.
    const auto otherLong = tone(6.0, 2);
    const VoiceId third = al->createVoice();
    al->setClip(third, otherLong);
    al->setClip(third, shortClip);
    EXPECT_NE(bufferOf(*al, third), 0);
    al->play(third);
    EXPECT_TRUE(al->isPlaying(third));

    // Played while paused: held, and heard once play resumes.
    al->stop(third);
    const VoiceId fourth = al->createVoice();
    al->setClip(fourth, otherLong);
    al->pauseAll();
    al->play(fourth);
    EXPECT_TRUE(al->isPlaying(fourth)) << "a voice started while paused counts as playing";
    al->resumeAll();
    EXPECT_GT(renderRms(*al, 0.2), 1000.0);
}

}  // namespace
