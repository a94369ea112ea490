// Long clips (music) get their OpenAL buffer at their first play instead of when set on a
// voice; what is heard must not change. Rendered through a loopback device.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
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

// The shipped music is read on use and plays in pieces: a few small buffers on the voice's
// source, refilled by update() as they play, the loop made where the pieces are decoded. What is
// heard, looped past its end, is sample for sample what the same samples held in memory in one
// looping buffer give; the clip never holds the track and the source never more than the pieces.
TEST(OpenAlLongClip, AMusicFilePlaysInPiecesAndLoopsWithoutASeam) {
    ASSERT_TRUE(kNullDriver);
    std::string error;
    const std::string path = std::string(DS_GENERATED_DIR) + "/audio/Theme.ogg";
    const auto onUse = AudioClip::load(path, "Theme", error);
    ASSERT_NE(onUse, nullptr) << error;
    ASSERT_FALSE(onUse->samplesLoaded());
    ASSERT_TRUE(onUse->streams());
    const auto reference = AudioClip::load(path, "Theme", error);
    ASSERT_NE(reference, nullptr) << error;
    const auto inMemory = std::make_shared<AudioClip>("Theme", reference->sampleRate(), reference->channels(),
                                                      reference->samples());
    ASSERT_FALSE(inMemory->streams());
    const size_t trackBytes = reference->samples().size() * sizeof(int16_t);
    // Twice through the loop point and on, in frames of a 60 Hz game.
    const size_t frames = 2 * size_t(double(onUse->frameCount()) * kRate / onUse->sampleRate()) + kRate / 2;
    const int perFrame = kRate / 60;

    struct Heard {
        std::vector<int16_t> out;
        size_t mostQueuedBytes = 0;
        bool playingThroughout = true;
    };
    auto heard = [&](const std::shared_ptr<const AudioClip>& clip) {
        Heard h;
        auto al = OpenAlBackend::openLoopback(kRate, error);
        EXPECT_NE(al, nullptr) << error;
        if (!al) return h;
        h.out.assign(frames * 2, 0);
        const VoiceId v = al->createVoice();
        al->setClip(v, clip);
        al->setLooping(v, true);
        al->play(v);
        for (size_t done = 0; done < frames; done += size_t(perFrame)) {
            const int n = int(std::min<size_t>(size_t(perFrame), frames - done));
            EXPECT_TRUE(al->render(h.out.data() + done * 2, n));
            al->update(1.0 / 60.0);
            h.playingThroughout = h.playingThroughout && al->isPlaying(v);
            // The buffer playing now and how many are queued bound what the device holds.
            ALint queued = 0, buffer = 0, size = 0;
            alGetSourcei(al->nativeSource(v), AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(al->nativeSource(v), AL_BUFFER, &buffer);
            if (buffer) alGetBufferi(ALuint(buffer), AL_SIZE, &size);
            const size_t bytes = size_t(std::max(queued, 1)) * size_t(size);
            h.mostQueuedBytes = std::max(h.mostQueuedBytes, bytes);
        }
        return h;
    };
    const Heard fromFile = heard(onUse);
    EXPECT_FALSE(onUse->samplesLoaded()) << "the clip kept no copy of the track";
    EXPECT_TRUE(fromFile.playingThroughout);
    EXPECT_LE(fromFile.mostQueuedBytes, trackBytes / 8) << "the device holds pieces, not the track";
    const Heard fromMemory = heard(inMemory);
    ASSERT_EQ(fromFile.out.size(), fromMemory.out.size());
    size_t differ = 0, firstDiffer = fromFile.out.size();
    for (size_t i = 0; i < fromFile.out.size(); ++i) {
        if (fromFile.out[i] != fromMemory.out[i] && differ++ == 0) firstDiffer = i;
    }
    EXPECT_EQ(differ, 0u) << "first at frame " << firstDiffer / 2 << " of " << frames;
    int16_t loudest = 0;
    for (int16_t s : fromFile.out) loudest = std::max<int16_t>(loudest, s);
    EXPECT_GT(loudest, 4000) << "sound, not silence";
}

}  // namespace
