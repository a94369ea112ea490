#include "app/WebLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/App.h"
#include "engine/core.h"
#include "engine/prefs.h"

namespace app {
namespace {

App* page = nullptr;  // the page's one game

void frame(void*) {
    if (!page->step()) {
        emscripten_cancel_main_loop();
        delete page;  // closes the stores; the page's after-frame hook copies them out
        page = nullptr;
        EM_ASM({ if (Module.dsAfterFrame) Module.dsAfterFrame(); if (Module.dsEnded) Module.dsEnded(); });
        return;
    }
    // Anything the frame committed to the data folder is copied to the browser's storage
    // before the next frame runs (app/web/pre.js).
    EM_ASM({ if (Module.dsAfterFrame) Module.dsAfterFrame(); });
}

}  // namespace

int runInBrowser(const Options& options) {
    page = new App(options);
    page->setPacedByDisplay(true);
    std::string error;
    if (!page->start(error)) {
        std::fprintf(stderr, "dropshaft: %s\n", error.c_str());
        const int code = page->failedOnArgument() ? 2 : 1;
        delete page;
        page = nullptr;
        return code;
    }
    // 0 frames per second: one call per animation frame (requestAnimationFrame); no loop of
    // our own, so main() returns and the page's thread is never blocked.
    emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
    return 0;
}

}  // namespace app

// The page was hidden (another tab, another app, the screen off) or shown again.
extern "C" EMSCRIPTEN_KEEPALIVE void dropshaft_page_hidden(int hidden) {
    if (app::page) app::page->setSuspended(hidden != 0);
}

// For the page and its tests: frames the game has run (at its own rate, whatever the
// display's), the scene on screen, and a saved value (-1 when absent).
extern "C" EMSCRIPTEN_KEEPALIVE long dropshaft_frames() { return app::page ? app::page->framesRun() : -1; }
extern "C" EMSCRIPTEN_KEEPALIVE int dropshaft_scene() {
    return app::page ? app::page->engine().world().sceneIndex() : -1;
}
extern "C" EMSCRIPTEN_KEEPALIVE int dropshaft_saved(const char* key) {
    return app::page ? app::page->engine().prefs().getInt(key, -1) : -1;
}
#endif
