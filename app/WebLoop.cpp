#include "app/WebLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/GameReport.h"
#include "engine/ads.h"
#include "engine/core.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/ui.h"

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

// For the tests: what the player would see, as JSON in screen pixels (origin bottom-left, y up):
// the screen's size, in a level the run (the ball, gameOver, the score; as in --report), and
// the advert while one covers the screen, with its close button once it may be closed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dropshaft_state() {
    static std::string text;
    nlohmann::json j;
    if (app::page) {
        eng::World& world = app::page->engine().world();
        if (const auto* screen = world.service<eng::Screen>()) j["screen"] = {screen->width, screen->height};
        app::addGameReport(world, j);
        const auto* ads = world.service<eng::LocalAdService>();
        const auto* screen = world.service<eng::Screen>();
        if (ads && screen && ads->overlayState().showing) {
            const eng::AdOverlayState& s = ads->overlayState();
            j["advert"] = {{"secondsLeft", s.secondsLeft}, {"closable", s.closable}};
            if (s.closable) {
                const eng::Vec2 at = eng::AdOverlay::layout(eng::Vec2{static_cast<float>(screen->width),
                                                                      static_cast<float>(screen->height)})
                                         .closeButton.center();
                j["advert"]["close"] = {at.x, at.y};
            }
        }
    }
    text = j.dump();
    return text.c_str();
}

// For the tests: the centre of the first active object of that name as "[x,y]" in screen
// pixels, when a finger there would reach it (not covered by a panel or a fade); else "null".
extern "C" EMSCRIPTEN_KEEPALIVE const char* dropshaft_tap_point(const char* name) {
    static std::string text;
    text = "null";
    if (!app::page) return text.c_str();
    eng::World& world = app::page->engine().world();
    eng::SceneObject* found = nullptr;
    world.forEachObject([&](eng::SceneObject& o) {
        if (!found && o.name == name && o.activeInHierarchy() && o.getComponent<eng::RectTransform>()) found = &o;
    });
    if (!found) return text.c_str();
    const eng::Vec2 at = found->getComponent<eng::RectTransform>()->screenRect().center();
    auto* ui = world.service<eng::UiSystem>();
    const eng::SceneObject* hit = ui ? ui->raycast(at) : nullptr;
    while (hit && hit != found) hit = hit->parent();
    if (hit) text = nlohmann::json{at.x, at.y}.dump();
    return text.c_str();
}
#endif
