#pragma once
// How the local stand-in advertising service behaves, and the text form the app reads from
// `--ads MODE` or the DROPSHAFT_ADS environment variable.
#include <map>
#include <string>

namespace eng {

enum class AdMode {
    Normal,   // placements ready after readyDelay; adverts play and close as usual
    Never,    // no placement ever becomes ready
    Fail,     // placements become ready, but every show fails with an error
    Instant,  // placements ready at once, adverts half a second long
};

enum class PlacementKind {
    Rewarded,      // may be closed at any time; closed before its end it counts as skipped
    Interstitial,  // can be closed only once its countdown has run out
};

struct AdSettings {
    AdMode mode = AdMode::Normal;
    // Seconds from initialize (or from the end of the previous advert) until a placement is
    // ready.
    float readyDelay = 1.5f;
    float rewardedLength = 5.0f;
    float interstitialLength = 5.0f;
    // Close an advert by itself when its countdown runs out (for headless runs), instead of
    // waiting for close().
    bool autoClose = false;
    // The placements the service knows; showing any other id fails.
    std::map<std::string, PlacementKind> placements;
};

const char* toString(AdMode mode);

// Parses a comma-separated list of words into settings:
//   normal | never | fail | instant   the mode (at most one; "instant" sets the delay to 0 and
//                                     both lengths to 0.5 s)
//   delay=SECONDS                     the ready delay
//   length=SECONDS                    the length of both kinds of advert
//   autoclose                         adverts close themselves when their countdown ends
// Numbers override what the mode set, whatever their position; what the text does not name takes
// its default. The placement list is kept. On error returns false, leaves settings untouched and
// explains in error.
bool parseAdMode(const std::string& text, AdSettings& settings, std::string& error);

// A one-line description for the log, e.g. "normal, ready after 1.5 s, adverts 5 s / 5 s".
std::string describe(const AdSettings& settings);

}  // namespace eng
