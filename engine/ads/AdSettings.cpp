/*
 * Turns a comma-separated description of advert behaviour into an AdSettings, and an AdSettings
 * back into a line of text. parseAdMode splits the text at commas and gathers each entry into
 * locals, using the small helpers for trimming, lowercasing and number checks. Only when the last
 * entry is accepted does it build a result from the defaults and assign it, so a failure part way
 * leaves the caller's settings as they were.
 */
#include "engine/ads/AdSettings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/core/ParseFloat.h"

namespace eng {
namespace {

constexpr const char* kExpected =
    "expected normal, never, fail or instant, optionally with delay=SECONDS, length=SECONDS and "
    "autoclose, separated by commas";
// Applies to both kinds of advert in instant mode unless the text also gives length=.
constexpr float kInstantLength = 0.5f;

std::string_view trim(std::string_view text) {
    // isspace is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Matches exact lowercase words, so the caller must lowercase and trim first.
std::optional<AdMode> modeNamed(const std::string& word) {
    if (word == "normal") return AdMode::Normal;
    if (word == "never") return AdMode::Never;
    if (word == "fail") return AdMode::Fail;
    if (word == "instant") return AdMode::Instant;
    return std::nullopt;
}

// A number of seconds: finite, 0 or more, and nothing else in the text.
std::optional<float> parseSeconds(std::string_view text) {
    text = trim(text);
    const std::optional<float> value = parseWholeFloat(text);
    // The isfinite test is needed for NaN too: NaN < 0 is false, so the sign test alone would let
    // it through.
    if (!value || !std::isfinite(*value) || *value < 0.0f) return std::nullopt;
    return value;
}

std::string seconds(float value) {
    char buffer[32];
    // %g drops trailing zeros, so 5.0 becomes "5 s" and 1.5 becomes "1.5 s".
    std::snprintf(buffer, sizeof buffer, "%g s", static_cast<double>(value));
    return buffer;
}

}  // namespace

const char* toString(AdMode mode) {
    switch (mode) {
        case AdMode::Normal: return "normal";
        case AdMode::Never: return "never";
        case AdMode::Fail: return "fail";
        case AdMode::Instant: return "instant";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "unknown";
}

bool parseAdMode(const std::string& text, AdSettings& settings, std::string& error) {
    std::optional<AdMode> mode;
    std::string modeWord;
    std::optional<float> delay;
    std::optional<float> length;
    bool autoClose = false;

    if (trim(text).empty()) {
        error = "empty ads mode; " + std::string(kExpected);
        return false;
    }
    std::string_view rest = text;
    while (true) {
        // On the last entry comma is npos, and substr then takes all that remains.
        size_t comma = rest.find(',');
        std::string_view rawToken = trim(rest.substr(0, comma));
        // Matching uses the lowercase token; rawToken keeps the user's spelling for the error
        // messages.
        std::string token = lower(rawToken);
        // Catches "normal,,autoclose" and also a trailing comma: after "fail," the loop runs once
        // more on an empty rest.
        if (token.empty()) {
            error = "ads mode '" + text + "' has an empty entry; " + kExpected;
            return false;
        }
        size_t equals = token.find('=');
        std::string name = std::string(trim(std::string_view(token).substr(0, equals)));
        if (equals != std::string::npos) {
            // Points at the local that the setting fills, so the duplicate check and number
            // parsing below serve both names.
            std::optional<float>* target = name == "delay"    ? &delay
                                           : name == "length" ? &length
                                                              : nullptr;
            if (!target) {
                error = "unknown ads setting '" + std::string(rawToken) + "'; " + kExpected;
                return false;
            }
            // A repeated setting is refused even with the same value, unlike a repeated mode word.
            if (target->has_value()) {
                error = "ads setting '" + name + "' is given twice";
                return false;
            }
            *target = parseSeconds(std::string_view(token).substr(equals + 1));
            if (!target->has_value()) {
                error = "'" + std::string(rawToken) + "': " + name +
                        " must be a number of seconds, 0 or more";
                return false;
            }
        } else if (token == "autoclose") {
            autoClose = true;
        } else if (std::optional<AdMode> named = modeNamed(token)) {
            // "fail,fail" passes, while "fail,never" is an error because the two modes disagree.
            if (mode && *mode != *named) {
                error = "ads mode names both '" + modeWord + "' and '" + token + "'; choose one";
                return false;
            }
            mode = named;
            modeWord = token;
        } else {
            error = "unknown ads mode '" + std::string(rawToken) + "'; " + kExpected;
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }

    // The text describes the whole behaviour; only the placement list is kept.
    AdSettings result;
    result.placements = settings.placements;
    // Text without a mode word, such as "delay=3", means normal mode.
    result.mode = mode.value_or(AdMode::Normal);
    if (result.mode == AdMode::Instant) {
        result.readyDelay = 0.0f;
        result.rewardedLength = kInstantLength;
        result.interstitialLength = kInstantLength;
    }
    // Explicit numbers go in after the instant preset, which is why position does not matter:
    // "length=2,instant" gives a delay of 0 and both lengths 2.
    if (delay) {
        result.readyDelay = *delay;
    }
    if (length) {
        result.rewardedLength = *length;
        result.interstitialLength = *length;
    }
    result.autoClose = autoClose;
    settings = result;
    error.clear();
    return true;
}

// Never mode leaves out the times because no advert can play. Default settings give "normal, ready
// after 1.5 s, rewarded 5 s, full-screen 5 s".
std::string describe(const AdSettings& settings) {
    std::string text = toString(settings.mode);
    if (settings.mode != AdMode::Never) {
        text += ", ready after " + seconds(settings.readyDelay);
        text += ", rewarded " + seconds(settings.rewardedLength);
        text += ", full-screen " + seconds(settings.interstitialLength);
    }
    if (settings.autoClose) {
        text += ", closing by itself";
    }
    return text;
}

}  // namespace eng
