#pragma once
// The game in a browser page (the Emscripten build): the page's animation frames drive it.
#include "app/Options.h"

namespace app {

#ifdef __EMSCRIPTEN__
// Starts the game and hands it to the browser's frame loop; returns at once (0 once started,
// else 1, or 2 for a bad argument). The game lives until the page closes.
int runInBrowser(const Options& options);
#endif

}  // namespace app
