/*
 * Turns score text into a Score, or throws a ScoreError at the first problem, so a caller never
 * gets a half-filled result. loadScore reads the file and hands its text to parseScore, which cuts
 * comments, splits each line into words and picks a parser from the indentation and the first
 * word. Indented lines change the instrument opened last, and the others set global values, open
 * an instrument or add notes. An instrument must stand above the seq lines that name it, while
 * checks that need the whole score wait until the last line.
 */
#include "Score.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace synth {
namespace {

// Splits on whitespace, so indentation is lost here and the caller has to test the line itself.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Converts and checks the words of one line. It carries the file name and line number so that each
// failure can point at its source.
class LineReader {
public:
    LineReader(std::string file, int line) : file_(std::move(file)), line_(line) {}

    // Being noreturn lets parseWave and pitchOf end in a call to it without returning a value.
    [[noreturn]] void fail(const std::string& what) const {
        throw ScoreError(file_ + ":" + std::to_string(line_) + ": " + what);
    }

    // Splits at the first slash and calls itself on both sides, so 1/3 gives 0.333 and 1/2/4 means
    // 1/(2/4), which is 2.
    double number(const std::string& word, const char* what) const {
        // Fractions such as 1/3 are allowed for beat lengths.
        const size_t slash = word.find('/');
        if (slash != std::string::npos) {
            const double a = number(word.substr(0, slash), what);
            const double b = number(word.substr(slash + 1), what);
            if (b == 0.0) fail(std::string(what) + ": division by zero in '" + word + "'");
            return a / b;
        }
        size_t used = 0;
        double v = 0.0;
        // stod throws both for text that is no number and for a value out of range. Both end as
        // used == 0 and share the message below.
        try {
            v = std::stod(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stod stops quietly at the first character it can't use: "12abc" gives used 2 of 5. It
        // also accepts "inf" and "nan", and a NaN would slip through both comparisons in ranged.
        if (used == 0 || used != word.size() || !std::isfinite(v)) {
            fail(std::string(what) + ": '" + word + "' is not a number");
        }
        return v;
    }

    // A dB suffix is converted as an amplitude ratio: -6dB becomes 10^(-6/20), about 0.5. A bare
    // "dB" is too short for that branch and fails in number. No range is applied here.
    double level(const std::string& word, const char* what) const {
        if (word.size() > 2 && (word.ends_with("dB") || word.ends_with("db"))) {
            return std::pow(10.0, number(word.substr(0, word.size() - 2), what) / 20.0);
        }
        return number(word, what);
    }

    // Both bounds are inclusive, and fractions work here too because the word goes through number.
    double ranged(const std::string& word, const char* what, double lo, double hi) const {
        const double v = number(word, what);
        if (v < lo || v > hi) {
            std::ostringstream msg;
            msg << what << " " << word << " is outside " << lo << ".." << hi;
            fail(msg.str());
        }
        return v;
    }

    // Counts the values after the keyword. w must not be empty, or size() - 1 would wrap round;
    // parseScore skips blank lines before it gets here.
    void arity(const std::vector<std::string>& w, size_t lo, size_t hi) const {
        if (w.size() - 1 < lo || w.size() - 1 > hi) {
            fail(
                "'" + w[0] + "' takes " +
                (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                " values, got " + std::to_string(w.size() - 1));
        }
    }

private:
    std::string file_;
    int line_;
};

Wave parseWave(const LineReader& r, const std::string& w) {
    if (w == "sine") return Wave::Sine;
    if (w == "triangle") return Wave::Triangle;
    if (w == "saw") return Wave::Saw;
    if (w == "square") return Wave::Square;
    if (w == "noise") return Wave::Noise;
    r.fail("unknown wave '" + w + "' (sine, triangle, saw, square, noise)");
}

// Writes straight into ins. A repeated setting replaces the earlier value, but each osc line adds
// another oscillator.
void parseInstrumentLine(const LineReader& r, const std::vector<std::string>& w, Instrument& ins) {
    const std::string& key = w[0];
    if (key == "osc") {
        r.arity(w, 1, 9);
        Oscillator o;
        o.wave = parseWave(r, w[1]);
        // The keyword and the wave make two words, so complete pairs keep the count even: "osc saw
        // semi -12" has four.
        if (w.size() % 2 != 0) r.fail("osc options come in pairs (name value)");
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            if (w[i] == "semi")
                o.semitones = r.ranged(w[i + 1], "semi", -48, 48);
            else if (w[i] == "cents")
                o.cents = r.ranged(w[i + 1], "cents", -1200, 1200);
            else if (w[i] == "level")
                o.level = r.level(w[i + 1], "level");
            else if (w[i] == "duty")
                o.duty = r.ranged(w[i + 1], "duty", 0.05, 0.95);
            else
                r.fail("unknown osc option '" + w[i] + "' (semi, cents, level, duty)");
        }
        ins.oscillators.push_back(o);
    } else if (key == "unison") {
        r.arity(w, 2, 2);
        // The cast drops any fraction, so 3.7 voices become 3.
        ins.unison = int(r.ranged(w[1], "unison voices", 1, 8));
        ins.unisonCents = r.ranged(w[2], "unison spread", 0, 100);
    } else if (key == "env") {
        r.arity(w, 4, 4);
        ins.attack = r.ranged(w[1], "attack", 0, 10);
        ins.decay = r.ranged(w[2], "decay", 0, 20);
        ins.sustain = r.ranged(w[3], "sustain", 0, 1);
        ins.release = r.ranged(w[4], "release", 0, 20);
    } else if (key == "filter") {
        r.arity(w, 2, 8);
        if (w[1] == "lowpass")
            ins.filter = FilterType::Lowpass;
        else if (w[1] == "highpass")
            ins.filter = FilterType::Highpass;
        else if (w[1] == "bandpass")
            ins.filter = FilterType::Bandpass;
        else
            r.fail("unknown filter '" + w[1] + "' (lowpass, highpass, bandpass)");
        // "2000>800" sets cutoff to 2000 and cutoffEnd to 800. Without '>' the position is npos,
        // and substr then takes the whole word as the cutoff.
        const size_t sweep = w[2].find('>');
        ins.cutoff = r.ranged(w[2].substr(0, sweep), "cutoff", 20, 20000);
        if (sweep != std::string::npos) {
            ins.cutoffEnd = r.ranged(w[2].substr(sweep + 1), "cutoff", 20, 20000);
        }
        // Three words come before the options here, so complete pairs make the count odd, unlike
        // for osc.
        if (w.size() % 2 != 1) r.fail("filter options come in pairs (name value)");
        for (size_t i = 3; i + 1 < w.size(); i += 2) {
            if (w[i] == "res")
                ins.resonance = r.ranged(w[i + 1], "res", 0, 0.97);
            else if (w[i] == "env")
                ins.filterEnv = r.ranged(w[i + 1], "env", -8, 8);
            else if (w[i] == "track")
                ins.filterTrack = r.ranged(w[i + 1], "track", 0, 1);
            else
                r.fail("unknown filter option '" + w[i] + "' (res, env, track)");
        }
    } else if (key == "pitchenv") {
        r.arity(w, 2, 2);
        ins.pitchEnvSemis = r.ranged(w[1], "pitchenv semitones", -48, 48);
        ins.pitchEnvTime = r.ranged(w[2], "pitchenv time", 0.0005, 5);
    } else if (key == "vibrato") {
        r.arity(w, 2, 3);
        ins.vibratoRate = r.ranged(w[1], "vibrato rate", 0, 20);
        ins.vibratoCents = r.ranged(w[2], "vibrato depth", 0, 200);
        if (w.size() > 3) ins.vibratoDelay = r.ranged(w[3], "vibrato delay", 0, 10);
    } else if (key == "drive") {
        r.arity(w, 1, 1);
        ins.drive = r.ranged(w[1], "drive", 0, 20);
    } else if (key == "gate") {
        r.arity(w, 1, 1);
        // Values above 1 hold the key past the note's own step, into the notes that follow.
        ins.gate = r.ranged(w[1], "gate", 0.01, 4);
    } else if (key == "gain") {
        r.arity(w, 1, 1);
        ins.gain = r.level(w[1], "gain");
    } else if (key == "pan") {
        r.arity(w, 1, 1);
        ins.pan = r.ranged(w[1], "pan", -1, 1);
    } else if (key == "echo") {
        // Indented, echo and reverb take one value, the instrument's send. The unindented settings
        // of the same names configure the effects themselves.
        r.arity(w, 1, 1);
        ins.echoSend = r.ranged(w[1], "echo send", 0, 2);
    } else if (key == "reverb") {
        r.arity(w, 1, 1);
        ins.reverbSend = r.ranged(w[1], "reverb send", 0, 2);
    } else {
        r.fail("unknown instrument setting '" + key + "'");
    }
}

// Turns noteFrequency's std::invalid_argument into a ScoreError that names the line.
double pitchOf(const LineReader& r, const std::string& token) {
    if (token == "x") return 440.0;
    try {
        return noteFrequency(token);
    } catch (const std::invalid_argument&) {
        r.fail("'" + token + "' is not a note (like C4, F#5, Bb3, or x)");
    }
}

// Appends one Note for each pitch. Notes refer to their instrument by index, which stays valid
// when the instruments vector grows.
void parseSeq(const LineReader& r, const std::vector<std::string>& w, Score& score) {
    if (w.size() < 3) r.fail("seq needs an instrument and a start beat");
    int instrument = -1;
    for (size_t i = 0; i < score.instruments.size(); ++i) {
        if (score.instruments[i].name == w[1]) instrument = int(i);
    }
    if (instrument < 0) r.fail("seq names unknown instrument '" + w[1] + "'");
    const double start = r.ranged(w[2], "start beat", 0, 100000);
    size_t first = 3;
    int repeat = 1;
    // A repeat count needs digits and nothing else after the 'x', so a lone "x" or "x:0.5" in this
    // place is still read as an unpitched hit.
    if (w.size() > 3 && w[3].size() > 1 && w[3][0] == 'x' &&
        w[3].find_first_not_of("0123456789", 1) == std::string::npos) {
        repeat = int(r.ranged(w[3].substr(1), "repeat count", 1, 1000));
        first = 4;
    }
    // The beat runs on through the repeats, while the note length goes back to 1 for each pass so
    // that all passes match. "0 x2 C5:0.5 E5" starts notes at 0, 0.5, 1 and 1.5.
    double beat = start;
    for (int rep = 0; rep < repeat; ++rep) {
        double beats = 1.0;
        for (size_t i = first; i < w.size(); ++i) {
            std::string tok = w[i];
            if (tok == "|") continue;
            double velocity = 1.0;
            const size_t at = tok.find('@');
            if (at != std::string::npos) {
                velocity = r.ranged(tok.substr(at + 1), "velocity", 0, 4);
                tok.resize(at);
            }
            const size_t colon = tok.find(':');
            if (colon != std::string::npos) {
                beats = r.ranged(tok.substr(colon + 1), "note length", 0.001, 10000);
                tok.resize(colon);
            }
            if (tok.empty()) r.fail("empty note in '" + w[i] + "'");
            // A rest adds no note but still moves the beat on, and its length carries over as
            // well.
            if (tok != "r" && tok != "-") {
                size_t from = 0;
                // The <= makes a trailing '+' yield one last empty part, which pitchOf rejects.
                // After a normal last part, from is size + 1 and the loop ends.
                while (from <= tok.size()) {
                    size_t plus = tok.find('+', from);
                    if (plus == std::string::npos) plus = tok.size();
                    const std::string part = tok.substr(from, plus - from);
                    Note n;
                    n.instrument = instrument;
                    n.startBeat = beat;
                    n.beats = beats;
                    n.velocity = velocity;
                    const size_t glide = part.find('>');
                    n.freq = pitchOf(r, part.substr(0, glide));
                    if (glide != std::string::npos) n.glideTo = pitchOf(r, part.substr(glide + 1));
                    score.notes.push_back(n);
                    from = plus + 1;
                }
            }
            // Advances once per token, so the notes of a chord share one start and take up one
            // step.
            beat += beats;
        }
    }
}

}  // namespace

// Counts semitones from A4, which is number 69 and 440 Hz. Bb3 gives 12 * 4 + 11 - 1 = 58, so 440
// * 2^(-11/12), about 233.1 Hz. The octave is a single digit, 0 to 9.
double noteFrequency(const std::string& name) {
    // Semitones above C, since octave numbers change at C and not at A.
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(name);
    int semis = kSemis[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semis;
        ++i;
    } else if (name[i] == 'b') {
        --semis;
        ++i;
    }
    // "C#" passes the length check above but has no octave left.
    if (i >= name.size()) throw std::invalid_argument(name);
    const std::string octaveText = name.substr(i);
    if (octaveText.find_first_not_of("0123456789") != std::string::npos || octaveText.size() > 1) {
        throw std::invalid_argument(name);
    }
    const int octave = octaveText[0] - '0';
    const int midi = 12 * (octave + 1) + semis;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Score parseScore(const std::string& text, const std::string& fileName) {
    Score score;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    Instrument* current = nullptr;
    while (std::getline(in, line)) {
        ++lineNo;
        const LineReader r(fileName, lineNo);
        // A comment starts with '#' at the start of a line or after a blank; F#4 is a note.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        }
        const std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        // line[0] exists because a line that yielded a word can't be empty.
        const bool indented = line[0] == ' ' || line[0] == '\t';
        if (indented) {
            if (!current) r.fail("indented line outside an instrument");
            parseInstrumentLine(r, w, *current);
            continue;
        }
        // Any unindented line closes the open instrument. This also drops the pointer before a
        // later push_back can move the vector's elements.
        current = nullptr;
        const std::string& key = w[0];
        if (key == "instrument") {
            r.arity(w, 1, 1);
            for (const Instrument& ins : score.instruments) {
                if (ins.name == w[1]) r.fail("instrument '" + w[1] + "' is defined twice");
            }
            score.instruments.push_back({});
            current = &score.instruments.back();
            current->name = w[1];
        } else if (key == "seq") {
            parseSeq(r, w, score);
        } else if (key == "tempo") {
            r.arity(w, 1, 1);
            score.tempo = r.ranged(w[1], "tempo", 20, 400);
        } else if (key == "loop") {
            r.arity(w, 1, 1);
            score.loopBeats = r.ranged(w[1], "loop beats", 1, 1000);
        } else if (key == "length") {
            r.arity(w, 1, 1);
            score.lengthSeconds = r.ranged(w[1], "length", 0.01, 600);
        } else if (key == "channels") {
            r.arity(w, 1, 1);
            score.channels = int(r.ranged(w[1], "channels", 1, 2));
        } else if (key == "peak") {
            r.arity(w, 1, 1);
            score.peakDb = r.ranged(w[1], "peak", -40, 0);
        } else if (key == "rms") {
            r.arity(w, 1, 1);
            // The upper bound keeps the value below 0, as 0 means that no ceiling is set.
            score.rmsDb = r.ranged(w[1], "rms", -60, -1);
        } else if (key == "fade") {
            r.arity(w, 2, 2);
            score.fadeIn = r.ranged(w[1], "fade in", 0, 5);
            score.fadeOut = r.ranged(w[2], "fade out", 0, 5);
        } else if (key == "echo") {
            r.arity(w, 3, 3);
            score.echoBeats = r.ranged(w[1], "echo beats", 0.01, 16);
            score.echoFeedback = r.ranged(w[2], "echo feedback", 0, 0.95);
            score.echoLevel = r.ranged(w[3], "echo level", 0, 2);
        } else if (key == "reverb") {
            r.arity(w, 2, 2);
            score.reverbSize = r.ranged(w[1], "reverb size", 0, 1);
            score.reverbLevel = r.ranged(w[2], "reverb level", 0, 2);
        } else if (key == "seed") {
            r.arity(w, 1, 1);
            // 4e9 still fits in a 32-bit unsigned, so the conversion can't overflow.
            score.seed = unsigned(r.ranged(w[1], "seed", 0, 4e9));
        } else {
            r.fail("unknown setting '" + key + "'");
        }
    }
    // These checks wait for the end because settings may come in any order. Their errors carry the
    // number of the last line read.
    const LineReader end(fileName, lineNo);
    if (score.notes.empty()) end.fail("the score has no notes");
    if (score.isLoop() && score.lengthSeconds > 0.0) end.fail("a loop takes no 'length'");
    for (const Instrument& ins : score.instruments) {
        if (ins.oscillators.empty()) end.fail("instrument '" + ins.name + "' has no osc");
    }
    return score;
}

Score loadScore(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw ScoreError(path + ": cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    Score s = parseScore(text.str(), path);
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. "sfx/jump.score" gives the
    // name "jump".
    std::string base = path.substr(path.find_last_of('/') + 1);
    if (base.ends_with(".score")) base.resize(base.size() - 6);
    s.name = base;
    return s;
}

}  // namespace synth
