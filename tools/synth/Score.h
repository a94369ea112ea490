#pragma once
// A sound described as text: global settings, instruments and sequences of notes.
//
//   # comment                      from a '#' at the line's start or after a blank
//   tempo 100                      beats per minute (default 120)
//   loop 32                        a seamless loop exactly 32 beats long (music), or
//   length 0.4                     a one-shot of 0.4 s (default: until the last note has faded)
//   channels 2                     1 (default) or 2
//   peak -1                        the loudest sample is set to this level in dBFS (default -1)
//   rms -16                        or quieter, so the whole sound's RMS level is at most this
//   fade 0.002 0.02                one-shots: fade in and fade out in seconds
//   echo 0.75 0.4 0.3              delay in beats, feedback, return level (stereo: ping-pong)
//   reverb 0.7 0.3                 room size 0..1, return level
//   seed 7                         noise seed
//
//   instrument pluck               the indented lines below belong to it
//     osc saw semi -12 cents 5 level 0.5 duty 0.5    waves: sine triangle saw square noise
//     unison 3 14                  three detuned copies of every oscillator, +-14 cents
//     env 0.005 0.3 0.2 0.4        attack, decay, sustain level, release (seconds)
//     filter lowpass 2000>800 res 0.3 env 2 track 0.5
//                                  lowpass / highpass / bandpass; cutoff in Hz, '>' sweeps it
//                                  over the note; env: octaves added at the envelope's peak;
//                                  track: how far the cutoff follows the note's pitch
//     pitchenv 24 0.03             starts 24 semitones high and falls back (time constant)
//     vibrato 5 8 0.2              rate Hz, depth cents, delay before it starts (s)
//     drive 2                      soft saturation
//     gate 0.9                     fraction of each note's step that the key is held
//     gain -6dB                    level (linear, or in dB with the suffix)
//     pan -0.3                     -1 left .. 1 right
//     echo 0.3                     send level into the echo
//     reverb 0.4                   send level into the reverb
//
//   seq pluck 0 x2 C5:0.5 E5 G5@0.7 C5+E5+G5:2 r:1 C5>C6:0.25 |
//                                  instrument, start beat, optional repeat count, then tokens:
//                                  PITCH[:BEATS][@VELOCITY]; a duration carries on to later
//                                  tokens; '+' makes a chord, '>' glides to a second pitch,
//                                  'r' rests, 'x' is an unpitched hit (A4), '|' is ignored;
//                                  beats may be fractions like 1/3.
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Triangle, Saw, Square, Noise };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

struct Oscillator {
    Wave wave = Wave::Sine;
    double semitones = 0.0;
    double cents = 0.0;
    double level = 1.0;
    double duty = 0.5;
};

struct Instrument {
    std::string name;
    std::vector<Oscillator> oscillators;
    int unison = 1;
    double unisonCents = 0.0;
    double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.2;
    FilterType filter = FilterType::None;
    double cutoff = 20000.0, cutoffEnd = -1.0;  // cutoffEnd < 0: no sweep
    double resonance = 0.0;
    double filterEnv = 0.0;
    double filterTrack = 0.0;
    double pitchEnvSemis = 0.0, pitchEnvTime = 0.05;
    double vibratoRate = 0.0, vibratoCents = 0.0, vibratoDelay = 0.0;
    double drive = 0.0;
    double gate = 1.0;
    double gain = 1.0;
    double pan = 0.0;
    double echoSend = 0.0;
    double reverbSend = 0.0;
};

struct Note {
    int instrument = 0;
    double startBeat = 0.0;
    double beats = 1.0;
    double freq = 440.0;
    double glideTo = -1.0;  // < 0: no glide
    double velocity = 1.0;
};

struct Score {
    std::string name;
    double tempo = 120.0;
    double loopBeats = 0.0;      // > 0: a seamless loop
    double lengthSeconds = 0.0;  // one-shots; 0: automatic
    int channels = 1;
    double peakDb = -1.0;
    double rmsDb = 0.0;  // < 0: RMS ceiling in dBFS
    double fadeIn = 0.002, fadeOut = 0.01;
    double echoBeats = 0.0, echoFeedback = 0.0, echoLevel = 0.0;
    double reverbSize = 0.0, reverbLevel = 0.0;
    unsigned seed = 1;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;

    bool isLoop() const { return loopBeats > 0.0; }
    double beatSeconds() const { return 60.0 / tempo; }
};

// Thrown with "file:line: what is wrong".
class ScoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Score parseScore(const std::string& text, const std::string& fileName);
Score loadScore(const std::string& path);

// Frequency of a note name such as "A4", "C#5", "Bb3"; throws std::invalid_argument.
double noteFrequency(const std::string& name);

}  // namespace synth
