/*
 * Connects the main loop to SDL and the standard clock. Each pump drains the SDL queue, offers
 * every event to the window first and then to the live input backend, and condenses the outcome
 * into flags for that call alone. The clock, the sleep and the data folder lookup hold no engine
 * state.
 */
#include "engine/Platform.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Engine.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/render/Window.h"

namespace eng {

PlatformEvents pumpEvents(Engine& engine) {
    PlatformEvents out;
    Window* window = engine.window();
    if (engine.config().headless || !window) return out;
    // Null when a script drives the input: the window still gets its events, but none go to the
    // input backend.
    auto* live = dynamic_cast<SdlInputBackend*>(&engine.inputBackend());
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) out.quit = true;
        switch (window->handleEvent(&event)) {
            case WindowEvent::CloseRequested: out.quit = true; break;
            // Opposite flags clear each other, so the last event wins: minimised then restored
            // within one pump reports only resumed.
            case WindowEvent::Minimized: out.suspended = true; out.resumed = false; break;
            case WindowEvent::Restored: out.resumed = true; out.suspended = false; break;
            case WindowEvent::FocusLost: out.focusLost = true; out.focusGained = false; break;
            case WindowEvent::FocusGained: out.focusGained = true; out.focusLost = false; break;
            case WindowEvent::Resized: out.resized = true; break;
            case WindowEvent::None: break;
        }
        if (live) live->handleEvent(&event);
    }
    return out;
}

double monotonicSeconds() {
    using clock = std::chrono::steady_clock;
    // Set on the first call, so times count from there.
    static const clock::time_point start = clock::now();
    return std::chrono::duration<double>(clock::now() - start).count();
}

void sleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string userDataFolder(const std::string& organisation, const std::string& application) {
    char* path = SDL_GetPrefPath(organisation.c_str(), application.c_str());
    if (!path) return {};
    // Copied first, because SDL's string must be released with SDL_free.
    std::string out = path;
    SDL_free(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace eng
