/*
 * Converts input scripts between text and a list of records, and answers what the input is on a
 * given frame. parse() cuts the text into lines and words, checks each value and builds a script
 * whose frames rise strictly; stateAt() relies on that order for its binary search. toText() and
 * formatInputRecord() write the same syntax back, and load() and save() wrap the two directions
 * with file access.
 */
#include "engine/input/InputScript.h"

#include <cstdio>
#include "engine/core/PlainFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace eng {
namespace {

// Carriage returns count as blanks, so a script with CRLF line ends splits into the same words.
// The views point into the line's text and are valid only as long as it is.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word has to be used up: from_chars alone would take "12x" as 12.
bool toInt(std::string_view s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool toFloat(std::string_view s, float& out) {
    // from_chars for floats is not in libstdc++ 12 everywhere; strtof on a copy is enough here.
    std::string copy(s);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    // strtof stops at the first character it cannot use, so the end check refuses "12px". The
    // finite check refuses "inf", "nan" and values too large for a float.
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(out);
}

// Frames past this (about 500 years at 60 frames a second) are refused, so that the last frame
// plus one, and a length, never overflow.
constexpr int64_t kMaxFrame = 1'000'000'000'000;

// A word of the script as a message quotes it: control bytes escaped, and cut short, so a
// megabyte of digits is not echoed whole.
std::string quoted(std::string_view word) {
    // The cut falls after 40 characters, and the message then gives the word's full length.
    // Escapes such as \x07 keep control bytes out of a terminal or log.
    std::string out = "'";
    for (size_t i = 0; i < word.size(); ++i) {
        if (i == 40) {
            out += "...' (" + std::to_string(word.size()) + " characters)";
            return out;
        }
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

std::string formatNumber(float v) {
    // Whole values are written without a point or exponent, 540.0f as "540". The 1e9 bound also
    // keeps infinity, which equals its own floor, away from the integer cast.
    if (v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    std::ostringstream os;
    os.precision(9);  // enough digits to read back the same float
    os << v;
    return os.str();
}

}  // namespace

std::string formatInputRecord(int64_t frame, const InputFrame& state) {
    std::string line = std::to_string(frame) + " " + std::to_string(state.touches) + " " +
                       formatNumber(state.pointer.x) + " " + formatNumber(state.pointer.y);
    for (unsigned k = 0; k < static_cast<unsigned>(Key::Count); ++k) {
        if (state.keyPressed(static_cast<Key>(k))) {
            line += ' ';
            line += keyName(static_cast<Key>(k));
        }
    }
    // Steering is a word of its own after the keys, left out when it is 0, so a record without it
    // reads back as the default.
    if (state.steer != 0) line += state.steer < 0 ? " steer=-1" : " steer=1";
    return line;
}

bool InputScript::parse(std::string_view text, const std::string& source, InputScript& out, std::string& error) {
    // Filled apart from out, which is assigned only when the whole text has passed.
    InputScript script;
    bool haveScreen = false;
    bool haveEnd = false;
    int lineNo = 0;
    // Returns false so that a check can set the message and leave in one statement. It captures
    // lineNo by reference and so names the line being read.
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    size_t pos = 0;
    // With <= the empty rest after a final newline is still visited; a last line without a newline
    // moves pos past the end, which stops the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // A '#' cuts the line wherever it stands, so a comment may also follow a record.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = splitWords(line);
        if (words.empty()) {
            if (nl == text.size()) break;
            continue;
        }
        // Blank and comment lines were skipped above, so they are still accepted after "end".
        if (haveEnd) return fail("nothing may follow the 'end' line");
        if (words[0] == "screen") {
            if (haveScreen) return fail("the screen size is given twice");
            float w = 0, h = 0;
            if (words.size() != 3 || !toFloat(words[1], w) || !toFloat(words[2], h) || w <= 0 || h <= 0) {
                return fail("expected 'screen <width> <height>' in pixels");
            }
            script.screenSize = {w, h};
            haveScreen = true;
            continue;
        }
        if (!haveScreen) return fail("the first line must be 'screen <width> <height>'");
        if (words[0] == "end") {
            int64_t n = 0;
            if (words.size() != 2 || !toInt(words[1], n) || n < 0 || n > kMaxFrame) {
                return fail("expected 'end <frame count>' (0 to " + std::to_string(kMaxFrame) + ")");
            }
            // The count must reach past the last record: after a record on frame 399, "end 400" is
            // the smallest accepted. length() therefore covers every record.
            if (!script.records.empty() && n <= script.records.back().frame) {
                return fail("'end " + std::to_string(n) + "' does not come after the last record's frame");
            }
            script.endFrame = n;
            haveEnd = true;
            continue;
        }
        if (words.size() < 4) return fail("expected '<frame> <touches> <x> <y> [keys]'");
        InputRecord r;
        int64_t touches = 0;
        // The highest frame is one below kMaxFrame, so that length(), which adds one to it, stays
        // within the limit that "end" has.
        if (!toInt(words[0], r.frame) || r.frame < 0 || r.frame >= kMaxFrame) {
            return fail("bad frame number " + quoted(words[0]) + " (0 to " + std::to_string(kMaxFrame - 1) + ")");
        }
        // Read as 64 bits and checked before it is narrowed to int below.
        if (!toInt(words[1], touches) || touches < 0 || touches > 20) {
            return fail("bad touch count " + quoted(words[1]) + " (0 to 20)");
        }
        if (!toFloat(words[2], r.state.pointer.x) || !toFloat(words[3], r.state.pointer.y)) {
            return fail("bad pointer position " + quoted(words[2]) + " " + quoted(words[3]));
        }
        r.state.touches = static_cast<int>(touches);
        // Keys and steering may come in any order. If steering is given twice the last word wins:
        // "steer=-1 steer=1" ends as 1.
        for (size_t i = 4; i < words.size(); ++i) {
            if (words[i] == "steer=-1" || words[i] == "steer=1") {
                r.state.steer = static_cast<int8_t>(words[i] == "steer=1" ? 1 : -1);
                continue;
            }
            Key k;
            if (!keyFromName(words[i], k)) {
                return fail("unknown key " + quoted(words[i]) +
                            " (Escape, F11, F3, Space, Enter, steer=-1, steer=1)");
            }
            r.state.pressKey(k);
        }
        // Equal frames are refused as well as falling ones, so one frame has at most one record
        // and stateAt() can search by halves.
        if (!script.records.empty() && r.frame <= script.records.back().frame) {
            return fail("frame " + std::to_string(r.frame) + " does not come after frame " +
                        std::to_string(script.records.back().frame));
        }
        script.records.push_back(r);
    }
    if (!haveScreen) {
        lineNo = std::max(lineNo, 1);
        return fail("missing the 'screen <width> <height>' line");
    }
    out = std::move(script);
    return true;
}

bool InputScript::load(const std::string& path, InputScript& out, std::string& error) {
    std::string text;
    if (!readPlainFile(path, text, error)) {
        // The reader's own message is still in error here; it is joined to the end before the
        // assignment replaces it.
        error = path + ": cannot read the input script: " + error;
        return false;
    }
    return parse(text, path, out, error);
}

std::string InputScript::toText() const {
    std::string text = "# input script: <frame> <touches> <x> <y> [keys]; a record holds until the next\n";
    text += "screen " + formatNumber(screenSize.x) + " " + formatNumber(screenSize.y) + "\n";
    for (const InputRecord& r : records) text += formatInputRecord(r.frame, r.state) + "\n";
    if (endFrame >= 0) text += "end " + std::to_string(endFrame) + "\n";
    return text;
}

bool InputScript::save(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot write the input script";
        return false;
    }
    out << toText();
    // Flushed before the check, because a full disk may show only when the buffer is written out.
    out.flush();
    if (!out) {
        error = path + ": writing the input script failed";
        return false;
    }
    return true;
}

InputFrame InputScript::stateAt(int64_t frame) const {
    // The last record at or before the frame.
    auto it = std::upper_bound(records.begin(), records.end(), frame,
                               [](int64_t f, const InputRecord& r) { return f < r.frame; });
    // upper_bound finds the first record after the frame, and the one before it applies. With
    // records at 0, 120 and 150, frame 130 finds 150 and steps back to 120. If there is nothing to
    // step back to, the frame lies before the first record or the script is empty.
    if (it == records.begin()) return {};
    const InputRecord& r = *(it - 1);
    InputFrame s = r.state;
    // Touches, pointer and steering hold on; a key press held on too would be seen again on each
    // frame until the next record.
    if (r.frame != frame) s.keysPressed = 0;
    return s;
}

// Without an "end" line a last record on frame 150 gives 151, as frames count from 0. An empty
// script lasts 0 frames.
int64_t InputScript::length() const {
    if (endFrame >= 0) return endFrame;
    return records.empty() ? 0 : records.back().frame + 1;
}

}  // namespace eng
