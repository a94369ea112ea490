/*
 * Turns a score of notes and instruments into 16-bit samples, computing in double until the last
 * step. Every note is synthesised into a dry bus and, by its instrument's sends, into an echo and
 * a reverb bus; the effects then read their own bus and add to a copy of the dry one. Fades and a
 * single overall gain follow. For loops the buses are circular and the effects run over them
 * several times, so the end flows into the start. One generator seeded by the score supplies all
 * random numbers, so the order of notes and of draws is part of the result.
 */
#include "Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

// Deterministic white noise and start phases.
class Rng {
public:
    // The xorshift steps below would stay at zero forever from a zero state; the added constant
    // gives seed 0 a non-zero start.
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
    // result is at least 0 and below 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double bipolar() { return 2.0 * uniform() - 1.0; }

private:
    uint64_t s_;
};

// A stereo buffer that is either circular (loops) or grows on demand (one-shots).
class Bus {
public:
    Bus(size_t frames, bool circular) : circular_(circular), l_(frames, 0.0), r_(frames, 0.0) {}
    // In a loop, a note ringing past the end wraps to the beginning: frame 1050 of a 1000-frame
    // bus lands on frame 50. A one-shot grows instead, by a second more than needed so that it
    // doesn't resize for each frame.
    void add(size_t frame, double left, double right) {
        if (circular_) {
            frame %= l_.size();
        } else if (frame >= l_.size()) {
            l_.resize(frame + kRate, 0.0);
            r_.resize(frame + kRate, 0.0);
        }
        l_[frame] += left;
        r_[frame] += right;
    }
    size_t size() const { return l_.size(); }
    void resize(size_t n) {
        l_.resize(n, 0.0);
        r_.resize(n, 0.0);
    }
    std::vector<double>& left() { return l_; }
    std::vector<double>& right() { return r_; }

private:
    bool circular_;
    std::vector<double> l_, r_;
};

// Topology-preserving state-variable filter: stays stable while its cutoff moves.
class Svf {
public:
    // The clamp keeps the tangent's argument below pi/2, where it would blow up. Resonance 0 gives
    // a damping of 2, and 1 gives none at all, so the filter would ring on.
    void set(double cutoff, double resonance) {
        const double fc = std::clamp(cutoff, 20.0, kRate * 0.45);
        g_ = std::tan(kPi * fc / kRate);
        k_ = 2.0 - 2.0 * resonance;
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    }
    // v1 is the band-pass and v2 the low-pass output; the high-pass is what remains of the input
    // without them. The two integrator states carry over between calls, so each signal needs a
    // filter of its own.
    double process(double x, FilterType type) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * (ic1_ + g_ * v3);
        const double v2 = ic2_ + g_ * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        switch (type) {
            case FilterType::Lowpass:
                return v2;
            case FilterType::Bandpass:
                return v1;
            case FilterType::Highpass:
                return x - k_ * v1 - v2;
            case FilterType::None:
                break;
        }
        return x;
    }

private:
    double g_ = 0.0, k_ = 2.0, a1_ = 1.0, ic1_ = 0.0, ic2_ = 0.0;
};

// Correction that rounds off a jump in a waveform to reduce aliasing. t is the phase since the
// jump, from 0 to 1, and dt the phase step per sample; only the sample on either side of the jump
// is changed. At t = 0 it gives -1, which moves the saw from -1 to 0, the middle of its jump.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Returns one sample for a phase in [0, 1). Only the saw and the square jump, so only they are
// corrected; noise ignores the phase and takes one draw from the generator per sample.
double oscillate(Wave wave, double phase, double dt, double duty, Rng& rng) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(2.0 * kPi * phase);
        case Wave::Triangle:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Saw:
            return 2.0 * phase - 1.0 - polyBlep(phase, dt);
        case Wave::Square: {
            // The pulse jumps up at phase 0 and down at phase duty, so it needs two corrections;
            // the second shifts the phase so that the falling edge sits at 0. With a duty of 0.25
            // the mean is -0.5, and removing it leaves levels of 1.5 and -0.5.
            double v = phase < duty ? 1.0 : -1.0;
            v += polyBlep(phase, dt);
            v -= polyBlep(std::fmod(phase + 1.0 - duty, 1.0), dt);
            // A narrow pulse averages away from zero; taking that off keeps the envelope from
            // turning it into a low thump.
            return v - (2.0 * duty - 1.0);
        }
        case Wave::Noise:
            return rng.bipolar();
    }
    return 0.0;
}

// Envelope level at time t after the key went down; gate is how long the key is held.
struct Envelope {
    double attack, decay, sustain, release, gate;

    // Linear rise to 1, then an exponential fall towards sustain. After the decay time, exp(-4.6)
    // leaves about 1% of the distance still to go.
    double held(double t) const {
        if (t < attack) return t / attack;
        const double d = t - attack;
        if (decay <= 0.0) return sustain;
        return sustain + (1.0 - sustain) * std::exp(-4.6 * d / decay);
    }
    // The release starts from the level reached at the gate, so a key let go early causes no jump:
    // with an attack of 0.1 s and a gate of 0.05 s it falls from 0.5.
    double at(double t) const {
        if (t < gate) return held(t);
        if (release <= 0.0) return 0.0;
        const double r = t - gate;
        if (r >= release) return 0.0;
        // Exponential fall that reaches exactly zero at the end of the release.
        constexpr double kFloor = 0.001;
        return held(gate) * (std::exp(-6.9 * r / release) - kFloor) / (1.0 - kFloor);
    }
    double total() const { return gate + release; }
};

// Running state of one unison copy of one oscillator: its phase, and the pitch ratio and pan gains
// that stay fixed for the whole note.
struct Voice {
    double phase;
    double detuneRatio;
    double panL, panR;
};

// Synthesises one note sample by sample and adds it to the buses from startFrame on. The order is
// oscillators, filter per voice, panned sum, drive, then envelope and gain.
void renderNote(const Score& score, const Note& note, Rng& rng, Bus& dry, Bus& echo, Bus& verb,
                size_t startFrame) {
    const Instrument& ins = score.instruments[size_t(note.instrument)];
    const double beatSec = score.beatSeconds();
    // The attack lasts at least 1 ms so that a note doesn't start with a click. The gate is a
    // share of the note's length: one beat of 0.5 s with a gate of 0.8 is held for 0.4 s, and the
    // release comes after that.
    Envelope env{std::max(ins.attack, 0.001), ins.decay, ins.sustain, ins.release,
                 note.beats * beatSec * ins.gate};
    const size_t frames = size_t(std::ceil(env.total() * kRate));

    // Unison copies spread over the detune range and, in stereo, over the panorama.
    const int copies = ins.unison;
    // Voices are stored oscillator by oscillator, copies together. The sample loop counts v in the
    // same order, so both must change together.
    std::vector<Voice> voices;
    for (size_t o = 0; o < ins.oscillators.size(); ++o) {
        for (int u = 0; u < copies; ++u) {
            // Spreads the copies evenly from -1 to 1: three copies get -1, 0 and 1. A single copy
            // is handled apart because the formula would divide by zero.
            const double spread = copies > 1 ? (2.0 * u / (copies - 1) - 1.0) : 0.0;
            const double cents = ins.oscillators[o].cents + spread * ins.unisonCents;
            const double ratio =
                std::pow(2.0, ins.oscillators[o].semitones / 12.0 + cents / 1200.0);
            double pan =
                std::clamp(ins.pan + (score.channels == 2 ? spread * 0.6 : 0.0), -1.0, 1.0);
            // Equal-power panning: -1 gives angle 0 and only the left side, 0 gives both sides
            // about 0.707, and 1 only the right.
            const double angle = (pan + 1.0) * kPi / 4.0;
            // A single voice starts at phase zero so sines begin without a step; copies get random
            // phases so they do not start in lockstep.
            const double phase = copies > 1 ? rng.uniform() : 0.0;
            voices.push_back({phase, ratio, std::cos(angle), std::sin(angle)});
        }
    }
    // Detuned copies with random phases add up roughly in power, not amplitude, so four copies are
    // scaled by one half.
    const double norm = 1.0 / std::sqrt(double(copies));
    const double sendGain = ins.gain * note.velocity * norm;
    // Scales the saturated signal so that an input of 1 still comes out as 1, whatever the drive.
    const double driveNorm = ins.drive > 0.0 ? 1.0 / std::tanh(ins.drive) : 1.0;
    // Key tracking relative to 440 Hz: with a filterTrack of 1 a note at 880 Hz doubles the
    // cutoff, with 0 the note has no effect.
    const double track = std::pow(note.freq / 440.0, ins.filterTrack);
    const bool stereo = score.channels == 2;
    // Only a divisor for the sweeps below; the minimum avoids dividing by zero when the gate is
    // zero.
    const double gateSec = std::max(env.gate, 1e-6);
    std::vector<Svf> filters(voices.size());

    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double level = env.at(t);
        // Pitch: glide over the held part, pitch envelope, vibrato.
        double freq = note.freq;
        if (note.glideTo > 0.0) {
            // The glide is even in pitch, not in hertz: from 220 to 880 Hz it passes 440 halfway.
            // k stops at 1, so the release stays on the target.
            const double k = std::min(t / gateSec, 1.0);
            freq = note.freq * std::pow(note.glideTo / note.freq, k);
        }
        if (ins.pitchEnvSemis != 0.0) {
            // Starts pitchEnvSemis away from the note and closes in on it; after pitchEnvTime
            // about 37% of the offset is left.
            freq *= std::pow(2.0, ins.pitchEnvSemis * std::exp(-t / ins.pitchEnvTime) / 12.0);
        }
        if (ins.vibratoCents > 0.0 && t > ins.vibratoDelay) {
            // The vibrato fades in over 0.3 s after its delay, and its sine starts at zero there,
            // so the pitch doesn't jump.
            const double ramp = std::min((t - ins.vibratoDelay) / 0.3, 1.0);
            freq *= std::pow(
                2.0, ramp * ins.vibratoCents *
                         std::sin(2.0 * kPi * ins.vibratoRate * (t - ins.vibratoDelay)) / 1200.0);
        }
        // Filter cutoff: sweep over the held part, envelope amount, key tracking.
        const bool filtered = ins.filter != FilterType::None;
        // Recomputing the coefficients costs a tangent per voice, so it is done on every eighth
        // sample. Sample 0 is among them, which sets the filters before their first use.
        if (filtered && i % 8 == 0) {
            double cutoff = ins.cutoff;
            if (ins.cutoffEnd > 0.0) {
                const double k = std::min(t / gateSec, 1.0);
                cutoff = ins.cutoff * std::pow(ins.cutoffEnd / ins.cutoff, k);
            }
            // filterEnv is in octaves at full level: 2 at an envelope level of 0.5 doubles the
            // cutoff.
            cutoff *= std::pow(2.0, ins.filterEnv * level) * track;
            for (Svf& f : filters) f.set(cutoff, ins.resonance);
        }
        double left = 0.0, right = 0.0;
        size_t v = 0;
        for (const Oscillator& osc : ins.oscillators) {
            for (int u = 0; u < copies; ++u, ++v) {
                Voice& voice = voices[v];
                // Limited to half a cycle per sample, the highest frequency the rate can hold. It
                // also means that one subtraction is enough to bring the phase back below 1.
                const double dt = std::min(freq * voice.detuneRatio / kRate, 0.5);
                double s = oscillate(osc.wave, voice.phase, dt, osc.duty, rng) * osc.level;
                voice.phase += dt;
                if (voice.phase >= 1.0) voice.phase -= 1.0;
                if (filtered) s = filters[v].process(s, ins.filter);
                left += s * voice.panL;
                right += s * voice.panR;
            }
        }
        if (ins.drive > 0.0) {
            // Saturation comes before the envelope, so the amount of distortion doesn't change as
            // the note fades.
            left = std::tanh(left * ins.drive) * driveNorm;
            right = std::tanh(right * ins.drive) * driveNorm;
        }
        left *= level * sendGain;
        right *= level * sendGain;
        if (!stereo) {
            // Mono: the pan law's centre gain is undone so levels match the stereo scores.
            const double m = (left + right) * (1.0 / std::sqrt(2.0));
            // Both sides carry the same value, so the fold-down to one channel in render leaves
            // the dry signal unchanged.
            left = right = m;
        }
        const size_t f = startFrame + i;
        dry.add(f, left, right);
        // The sends are taken after envelope, gain and pan, so the effects follow the note's
        // loudness.
        if (ins.echoSend > 0.0) echo.add(f, left * ins.echoSend, right * ins.echoSend);
        if (ins.reverbSend > 0.0) verb.add(f, left * ins.reverbSend, right * ins.reverbSend);
    }
}

// Runs a filter over a buffer. For loops the buffer is treated as one period of an endless
// signal: several passes let feedback settle, and only the last pass is kept.
template <class Step>
void runPeriodic(size_t frames, bool circular, int passes, Step step) {
    // A one-shot starts from silence and needs a single pass. The step must keep its delay lines
    // and filter states between passes, as they carry the tail from the loop's end to its start.
    const int n = circular ? passes : 1;
    for (int p = 0; p < n; ++p) {
        const bool keep = p == n - 1;
        for (size_t i = 0; i < frames; ++i) step(i, keep);
    }
}

// Feedback delay that adds only the repeats to out, which already holds the dry signal.
void applyEcho(const Score& score, Bus& send, Bus& out, bool circular) {
    const size_t frames = send.size();
    const size_t delay =
        std::max<size_t>(1, size_t(std::lround(score.echoBeats * score.beatSeconds() * kRate)));
    std::vector<double> lineL(delay, 0.0), lineR(delay, 0.0);
    size_t pos = 0;
    double lpL = 0.0, lpR = 0.0;
    const double fb = score.echoFeedback;
    const bool pingPong = score.channels == 2;
    // Repeats needed to fall to 1e-5, times the share of the loop each takes, plus 2. With a
    // feedback of 0.5 that is 16.6 repeats; a delay of a quarter of the loop makes it 4.2, rounded
    // up to 5, so 7 passes. The minimum of 0.01 avoids the logarithm of zero.
    const int passes = 2 + int(std::ceil(std::log(1e-5) / std::log(std::max(fb, 0.01)) *
                                         double(delay) / double(std::max<size_t>(frames, 1))));
    auto& inL = send.left();
    auto& inR = send.right();
    runPeriodic(frames, circular, passes, [&](size_t i, bool keep) {
        // The slot is read before it is overwritten below, so what comes out went in exactly delay
        // frames ago.
        const double outL = lineL[pos];
        const double outR = lineR[pos];
        // A gentle low-pass in the feedback path darkens each repeat.
        lpL += 0.35 * (outL - lpL);
        lpR += 0.35 * (outR - lpR);
        if (pingPong) {
            // Both inputs enter on the left, and each side feeds the other, so the repeats
            // alternate: first left, second right, third left.
            lineL[pos] = inL[i] * 0.5 + inR[i] * 0.5 + fb * lpR;
            lineR[pos] = fb * lpL;
        } else {
            lineL[pos] = inL[i] + fb * lpL;
            lineR[pos] = inR[i] + fb * lpR;
        }
        pos = (pos + 1) % delay;
        if (keep) out.add(i, outL * score.echoLevel, outR * score.echoLevel);
    });
}

// A small plate: eight damped combs into four all-passes per side, the right side slightly
// longer so the two decorrelate.
class Reverb {
public:
    Reverb(double size, int offset) {
        static constexpr std::array<int, 8> kComb = {1116, 1188, 1277, 1356,
                                                     1422, 1491, 1557, 1617};
        static constexpr std::array<int, 4> kAllpass = {556, 441, 341, 225};
        // Size 0 to 1 maps to a feedback of 0.7 to 0.98. It has to stay below 1 for the tail to
        // die away.
        feedback_ = 0.7 + 0.28 * size;
        for (int c : kComb)
            combs_.push_back({std::vector<double>(size_t(c + offset), 0.0), 0, 0.0});
        for (int a : kAllpass) {
            allpasses_.push_back({std::vector<double>(size_t(a + offset), 0.0), 0, 0.0});
        }
    }
    // The combs run side by side on the same input and their outputs add up; the all-passes then
    // run one after another and thicken the echoes. The low-pass inside each comb makes high
    // frequencies die sooner than low ones.
    double process(double x) {
        double out = 0.0;
        for (Line& c : combs_) {
            const double y = c.buf[c.pos];
            c.lp = y * (1.0 - kDamp) + c.lp * kDamp;
            c.buf[c.pos] = x + c.lp * feedback_;
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        for (Line& a : allpasses_) {
            const double b = a.buf[a.pos];
            a.buf[a.pos] = out + b * 0.5;
            a.pos = (a.pos + 1) % a.buf.size();
            out = b - out;
        }
        return out;
    }
    double feedback() const { return feedback_; }

private:
    static constexpr double kDamp = 0.35;
    struct Line {
        std::vector<double> buf;
        size_t pos;
        double lp;
    };
    double feedback_;
    std::vector<Line> combs_, allpasses_;
};

void applyReverb(const Score& score, Bus& send, Bus& out, bool circular) {
    const size_t frames = send.size();
    // The second argument lengthens every delay line on the right by 23 frames.
    Reverb left(score.reverbSize, 0), right(score.reverbSize, 23);
    // Passes enough for the tail to fall by 100 dB across the loop.
    const double rt = -5.0 * 1400.0 / kRate / std::log10(left.feedback());
    const int passes = 2 + int(std::ceil(rt * kRate / double(std::max<size_t>(frames, 1))));
    auto& inL = send.left();
    auto& inR = send.right();
    // Eight combs with strong feedback add up to far more than their input, so it is scaled down
    // first.
    constexpr double kInput = 0.03;
    runPeriodic(frames, circular, passes, [&](size_t i, bool keep) {
        const double mid = (inL[i] + inR[i]) * kInput;
        const double l = left.process(mid);
        const double r = right.process(mid);
        if (keep) out.add(i, l * score.reverbLevel, r * score.reverbLevel);
    });
}

}  // namespace

// Fixes the length first, then renders the notes, mixes in the effects, folds to mono, fades and
// sets the level. The level is measured last, so it takes in everything before it.
Rendered render(const Score& score) {
    const bool loop = score.isLoop();
    const double beatSec = score.beatSeconds();
    size_t frames = 0;
    if (loop) {
        frames = size_t(std::llround(score.loopBeats * beatSec * kRate));
    } else if (score.lengthSeconds > 0.0) {
        frames = size_t(std::llround(score.lengthSeconds * kRate));
    } else {
        // Until the last note's release has ended.
        double end = 0.0;
        for (const Note& n : score.notes) {
            const Instrument& ins = score.instruments[size_t(n.instrument)];
            // Must match the envelope in renderNote, where a note lasts for its gate plus its
            // release.
            end = std::max(end, (n.startBeat + n.beats * ins.gate) * beatSec + ins.release);
        }
        // The extra frame means that a score without notes still yields one frame.
        frames = size_t(std::ceil(end * kRate)) + 1;
    }

    Bus dry(frames, loop), echo(frames, loop), verb(frames, loop);
    Rng rng(score.seed);
    for (const Note& n : score.notes) {
        const size_t start = size_t(std::llround(n.startBeat * beatSec * kRate));
        renderNote(score, n, rng, dry, echo, verb, start);
    }
    // One-shots may have grown past their length while rendering; they keep the set length.
    dry.resize(frames);
    // The effects write at every index of their send bus, so all three buses need the same length
    // before mixing.
    echo.resize(frames);
    verb.resize(frames);

    Bus mix = dry;
    if (score.echoLevel > 0.0 && score.echoFeedback >= 0.0 && score.echoBeats > 0.0) {
        applyEcho(score, echo, mix, loop);
    }
    if (score.reverbLevel > 0.0) applyReverb(score, verb, mix, loop);

    auto& L = mix.left();
    auto& R = mix.right();
    if (score.channels == 1) {
        // The stereo effects fold down to the one channel.
        for (size_t i = 0; i < frames; ++i) L[i] = R[i] = 0.5 * (L[i] + R[i]);
    }
    if (!loop) {
        // Raised-cosine fades, cut to the length of the sound. The first gain of the fade-in and
        // the last of the fade-out are exactly 0. Loops skip them, because a fade would leave a
        // dip at the seam.
        const size_t in = std::min(frames, size_t(score.fadeIn * kRate));
        const size_t out = std::min(frames, size_t(score.fadeOut * kRate));
        for (size_t i = 0; i < in; ++i) {
            const double g = 0.5 - 0.5 * std::cos(kPi * double(i) / double(in));
            L[i] *= g;
            R[i] *= g;
        }
        for (size_t i = 0; i < out; ++i) {
            const double g = 0.5 - 0.5 * std::cos(kPi * double(i) / double(out));
            L[frames - 1 - i] *= g;
            R[frames - 1 - i] *= g;
        }
    }

    double peak = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        peak = std::max({peak, std::fabs(L[i]), std::fabs(R[i])});
    }
    const double target = std::pow(10.0, score.peakDb / 20.0);
    // Silence gets a gain of 0 instead of a division by zero.
    double gain = peak > 0.0 ? target / peak : 0.0;
    if (score.rmsDb < 0.0 && peak > 0.0) {
        // Tracks heard one after another should sound equally loud, whatever their peaks.
        double sum = 0.0;
        for (size_t i = 0; i < frames; ++i) sum += L[i] * L[i] + R[i] * R[i];
        const double rms = std::sqrt(sum / double(2 * frames));
        // The smaller gain wins, so the loudness target can turn a track down but not push it over
        // its peak limit. If the peak allows a gain of 2 and the target loudness asks for 1.5, 1.5
        // is used.
        gain = std::min(gain, std::pow(10.0, score.rmsDb / 20.0) / rms);
    }

    Rendered r;
    r.channels = score.channels;
    r.samples.reserve(frames * size_t(score.channels));
    auto toPcm = [&](double x) {
        // The same limit on both sides keeps the range symmetric, and clamping before the cast
        // keeps a peak target above 0 dB from wrapping round.
        return int16_t(std::clamp(std::lround(x * gain * 32767.0), -32767l, 32767l));
    };
    for (size_t i = 0; i < frames; ++i) {
        if (score.channels == 2) {
            r.samples.push_back(toPcm(L[i]));
            r.samples.push_back(toPcm(R[i]));
        } else {
            r.samples.push_back(toPcm(L[i]));
        }
    }
    return r;
}

}  // namespace synth
