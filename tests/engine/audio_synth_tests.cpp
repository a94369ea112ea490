// The clips rendered at build time from assets/audio/*.score, and the synthesiser's handling of
// bad scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavCodec.h"
#include "support/scratch_dir.h"

namespace {

using eng::PcmBuffer;
using eng::WavCodec;

// Measures the shipped clips as the engine decodes them, then runs the synthesiser as a separate
// program on small scores. The clip tests walk one table, turn each name into a PcmBuffer and
// check length, level, offset and the ends of the data; a looping clip's length is worked out from
// its own score file. The synthesiser tests write a score to a scratch directory, run the program
// through the shell and judge it by its exit status, its error text and the file it leaves. The
// generated clips and the built program must therefore exist before these tests run.
struct ClipSpec {
    const char* name;
    bool loop;
};

// Each name is the file stem of both the .ogg clip and its .score, so it must match them exactly,
// spaces included. The flag picks the rules: looping clips must be stereo and last 8 to 20 s, the
// others 0.05 to 1.5 s.
const ClipSpec kClips[] = {
    {"Coin Collect", false},
    {"Power Up Collect", false},
    {"Ice Breaking", false},
    {"Bounce", false},
    {"Player Death", false},
    {"Win Sound", false},
    {"Button Click", false},
    {"Main Menu", true},
    {"Theme", true},
    {"Theme Music Garden", true},
    {"Theme Music Night", true},
};

// A clip as the game plays it: the shipped Ogg Vorbis file, decoded by the engine.
PcmBuffer loadClip(const std::string& name) {
    PcmBuffer pcm;
    std::string error;
    const auto clip =
        eng::AudioClip::load(std::string(DS_GENERATED_DIR) + "/audio/" + name + ".ogg", name, error);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. A
    // failed load gives back an empty buffer, so callers assert on frameCount() before measuring.
    EXPECT_NE(clip, nullptr) << error;
    if (!clip) return pcm;
    pcm.sampleRate = clip->sampleRate();
    pcm.channels = clip->channels();
    pcm.samples = clip->samples();
    return pcm;
}

// A score's "tempo" and "loop" settings, to know the loop length it asks for.
double scoreValue(const std::string& name, const std::string& key) {
    std::ifstream in(std::string(DS_ASSET_DIR) + "/audio/" + name + ".score");
    std::string line;
    // Anchored to the start of the line, so an indented setting does not match. The first matching
    // line wins: "tempo 90" yields 90.
    const std::regex re("^" + key + "\\s+([0-9.]+)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, re)) return std::stod(m[1]);
    }
    // Reached when the key is absent or the score cannot be opened; callers require a value above
    // zero, which -1 fails.
    return -1.0;
}

// Level relative to full scale: an RMS of about 3277 is -20 dB. The buffer must not be empty, as
// the mean divides by its size.
double rmsDb(const PcmBuffer& p) {
    double sum = 0.0;
    for (int16_t s : p.samples) sum += double(s) * s;
    return 20.0 * std::log10(std::sqrt(sum / double(p.samples.size())) / 32767.0);
}

int peakOf(const PcmBuffer& p) {
    int peak = 0;
    // Taken as int because -32768 has no positive counterpart in int16_t; here it counts as 32768.
    for (int16_t s : p.samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Reads interleaved samples with the frame wrapped round the clip's length, so frame n is frame 0
// again and code can read straight across a loop's seam. In stereo, frame 3 of channel 1 is index
// 7. The clip must have at least one frame.
int sample(const PcmBuffer& p, size_t frame, int ch) {
    return p.samples[(frame % p.frameCount()) * size_t(p.channels) + size_t(ch)];
}

TEST(AudioSynthClips, HaveTheirIntendedLengthsAreAudibleAndDoNotClip) {
    for (const ClipSpec& c : kClips) {
        SCOPED_TRACE(c.name);
        const PcmBuffer p = loadClip(c.name);
        ASSERT_GT(p.frameCount(), 0u);
        EXPECT_EQ(p.sampleRate, 44100);
        const double seconds = double(p.frameCount()) / p.sampleRate;
        if (c.loop) {
            const double tempo = scoreValue(c.name, "tempo");
            const double beats = scoreValue(c.name, "loop");
            // Stops here if either setting was missing, before tempo is used as a divisor.
            ASSERT_GT(tempo, 0.0);
            ASSERT_GT(beats, 0.0);
            // Sample-exact: the loop holds exactly its beats, so it repeats in time.
            EXPECT_EQ(p.frameCount(), size_t(std::llround(beats * 60.0 / tempo * 44100.0)));
            EXPECT_GE(seconds, 8.0);
            EXPECT_LE(seconds, 20.0);
            EXPECT_EQ(p.channels, 2);
            // -24 dB is an RMS of roughly 2070; the effects below may be quieter, down to -30 dB
            // or roughly 1040.
            EXPECT_GT(rmsDb(p), -24.0);
        } else {
            EXPECT_GE(seconds, 0.05);
            EXPECT_LE(seconds, 1.5);
            EXPECT_GT(rmsDb(p), -30.0);
        }
        // Centred on zero: an offset wastes headroom and thumps when the sound starts.
        for (int ch = 0; ch < p.channels; ++ch) {
            double sum = 0.0;
            for (size_t i = 0; i < p.frameCount(); ++i) sum += sample(p, i, ch);
            EXPECT_LT(std::fabs(sum / double(p.frameCount())), 150.0) << "channel " << ch;
        }
        // Loud but with headroom: nothing at full scale.
        const int peak = peakOf(p);
        EXPECT_LT(peak, 32000);
        EXPECT_GT(peak, 16000);
    }
}

TEST(AudioSynthClips, EffectsStartAndEndInSilence) {
    for (const ClipSpec& c : kClips) {
        if (c.loop) continue;
        SCOPED_TRACE(c.name);
        const PcmBuffer p = loadClip(c.name);
        ASSERT_GT(p.frameCount(), 100u);
        const size_t n = p.frameCount();
        for (int ch = 0; ch < p.channels; ++ch) {
            // The first and last frames may be at most 64 from zero, about 0.2% of full scale, so
            // neither edge is heard as a click.
            EXPECT_LE(std::abs(sample(p, 0, ch)), 64);
            EXPECT_LE(std::abs(sample(p, n - 1, ch)), 64);
        }
    }
}

TEST(AudioSynthClips, LoopsRunOnSeamlesslyFromTheirEndToTheirStart) {
    for (const ClipSpec& c : kClips) {
        if (!c.loop) continue;
        SCOPED_TRACE(c.name);
        const PcmBuffer p = loadClip(c.name);
        const size_t n = p.frameCount();
        // Also keeps the index arithmetic below from going under zero: it reaches back 512 frames
        // in one place and 2205 in another.
        ASSERT_GT(n, 10000u);
        for (int ch = 0; ch < p.channels; ++ch) {
            // The step from the last sample to the first must look like the steps around it:
            // a cut-off tail or a level jump at the seam would stand out against them.
            const int seam = std::abs(sample(p, 0, ch) - sample(p, n - 1, ch));
            int local = 0;
            // Covers the 511 steps just after the start and the 511 just before the end; the step
            // over the seam itself is left out of both.
            for (size_t i = 1; i < 512; ++i) {
                local = std::max(local, std::abs(sample(p, i, ch) - sample(p, i - 1, ch)));
                local = std::max(local, std::abs(sample(p, n - i, ch) - sample(p, n - i - 1, ch)));
            }
            int whole = 0;
            for (size_t i = 1; i < n; ++i) {
                whole = std::max(whole, std::abs(sample(p, i, ch) - sample(p, i - 1, ch)));
            }
            // The floor of 8 keeps a very quiet stretch, where neighbouring steps are only a few
            // units, from failing on a tiny seam.
            EXPECT_LE(seam, std::max(local, 8)) << "channel " << ch;
            // Every step in local is also in whole, so this is the stricter check only where the
            // floor of 8 applied.
            EXPECT_LE(seam, whole) << "channel " << ch;
            // And the music is actually sounding across the seam, not faded to silence there.
            double sum = 0.0;
            // 2205 frames on each side are 50 ms at 44100 Hz, 4410 in total. From i = n on,
            // sample() wraps to the start of the clip.
            for (size_t i = n - 2205; i < n + 2205; ++i) sum += std::pow(sample(p, i, ch), 2);
            EXPECT_GT(std::sqrt(sum / 4410.0), 300.0) << "channel " << ch;
        }
    }
}

// ------------------------------------------------------------ the synthesiser itself

std::string synthPath() { return std::string(DS_BINARY_DIR) + "/tools/synth/ds_synth"; }

struct RunResult {
    int status;
    std::string errors;
};

// The scratch directory is static and the file names are fixed, so each run overwrites the score
// and log of the one before; runs must not overlap. The name case.score is what the expected error
// messages quote.
RunResult runSynth(const std::string& scoreText, const std::string& out) {
    static const testsupport::ScratchDir scratch("ds_synth");
    const auto& dir = scratch.path();
    const std::string score = (dir / "case.score").string();
    const std::string log = (dir / "stderr.txt").string();
    // The temporary stream closes at the end of this statement, so the whole score is on disk
    // before the program starts.
    std::ofstream(score) << scoreText;
    // The quotes keep a path with spaces as one argument; error output goes to the log, which is
    // read back below.
    const std::string cmd = "'" + synthPath() + "' '" + score + "' '" + out + "' 2> '" + log + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream errors;
    errors << in.rdbuf();
    return {status, errors.str()};
}

TEST(AudioSynth, RendersASmallLoopToTheExactLengthInEitherFormat) {
    const testsupport::ScratchDir scratch("ds_synth_loop");
    for (const char* file : {"loop.wav", "loop.ogg"}) {
        SCOPED_TRACE(file);
        const std::string out = scratch.file(file);
        const RunResult r = runSynth(
            "tempo 90\nloop 3\nchannels 2\ninstrument p\n  osc triangle\n  env 0.01 0.2 0.5 0.6\n"
            "seq p 0 C4:1 E4 G4:1\n",
            out);
        ASSERT_EQ(r.status, 0) << r.errors;
        std::string error;
        const auto clip = eng::AudioClip::load(out, "loop", error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->frameCount(), 88200u);  // 3 beats at 90 bpm = 2 s, to the sample
        // Interleaved stereo: two values per frame, 176400 in all.
        EXPECT_EQ(clip->samples().size(), 2 * 88200u);
        EXPECT_EQ(clip->channels(), 2);
        // The last note's release (0.6 s) wraps round into the start of the loop.
        EXPECT_GT(std::abs(int(clip->samples()[0])), 8);
    }
}

TEST(AudioSynth, BadScoresAreRefusedWithFileAndLine) {
    // Each message need only occur somewhere in the error output. Lines count from 1: 'H4' stands
    // on the fourth line of its score. The last case names no line, since its fault lies in the
    // score as a whole.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"tempo 100\ninstrument a\n  osc sine\nseq a 0 H4\n", "case.score:4: 'H4' is not a note"},
        {"tempo fast\n", "case.score:1: tempo: 'fast' is not a number"},
        {"instrument a\n  osc kazoo\n", "case.score:2: unknown wave 'kazoo'"},
        {"instrument a\n  osc sine\nseq b 0 C4\n",
         "case.score:3: seq names unknown instrument 'b'"},
        {"instrument a\n  osc sine\n  env 0.1 0.1 2 0.1\nseq a 0 C4\n",
         "case.score:3: sustain 2 is outside 0..1"},
        {"tempo 100\n", "the score has no notes"},
    };
    const testsupport::ScratchDir scratch("ds_synth_bad");
    const std::string out = scratch.file("bad.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RunResult r = runSynth(c.text, out);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        // All cases share one output path, so a file left behind by one would fail the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
