#pragma once
// The operating-system side of the main loop: the event pump, the clock and the user's data
// folder. SDL stays behind this header.
#include <string>

namespace eng {

class Engine;

struct PlatformEvents {
    bool quit = false;          // the window was closed (or the system asked us to quit)
    bool suspended = false;     // minimised: stop advancing frames
    bool resumed = false;       // shown again
    bool focusLost = false;     // in the background but visible: frames go on (a level pauses
    bool focusGained = false;   // itself and shows it, see Screen::focusLosses)
    bool resized = false;
};

// Hands every pending event to the window and the live input backend; reports what matters to
// the loop. Headless engines have no events.
PlatformEvents pumpEvents(Engine& engine);

// Seconds from an arbitrary start, monotonic and precise.
double monotonicSeconds();
void sleepSeconds(double seconds);

// The per-user folder for saved data (created if missing), e.g. ~/.local/share/<org>/<app>/.
// Empty if the system has none.
std::string userDataFolder(const std::string& organisation, const std::string& application);

}  // namespace eng
