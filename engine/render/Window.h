#pragma once
// The game's window, or an offscreen target of the same size for headless runs and tests.
//
// Real: an SDL window (portrait 540 x 960 logical by default, resizable, high-DPI aware); the
// game's screen is the drawable size in pixels. Offscreen: an SDL software renderer over a
// memory surface; nothing shows, but screenshots work. The app owns the SDL event loop and hands
// each event to handleEvent().
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

namespace eng {

enum class WindowEvent {
    None,
    CloseRequested,
    Minimized,
    Restored,
    FocusLost,
    FocusGained,
    Resized,  // the drawable size changed; screen() already holds the new size
};

class Window {
public:
    struct Config {
        std::string title = "Drop Shaft";
        int width = 540;    // logical size (real) or pixel size (offscreen)
        int height = 960;
        bool offscreen = false;
        bool fullscreen = false;
        bool vsync = true;
        // An SVG drawn as the window's own icon, which task bars and window switchers show
        // when they do not go by the desktop entry; empty or unreadable: the system's default.
        std::string iconSvg;
    };

    // Null (with the reason in error) if SDL cannot make the window or renderer.
    static std::unique_ptr<Window> create(const Config& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool offscreen() const { return offscreen_; }
    Renderer& renderer() { return *renderer_; }
    // The drawable size in pixels, kept current; set it as the world's Screen service.
    Screen& screen() { return screen_; }
    int pixelWidth() const { return screen_.width; }
    int pixelHeight() const { return screen_.height; }
    // Drawable pixels per window coordinate (2 on a typical high-DPI screen, 1 offscreen): SDL
    // reports mouse and window positions in window coordinates.
    Vec2 pixelsPerPoint() const { return pixelsPerPoint_; }

    // Takes a const SDL_Event*; reports what happened to the window.
    WindowEvent handleEvent(const void* sdlEvent);
    void toggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    bool minimized() const { return minimized_; }

    // Shows the frame (offscreen: keeps it for screenshots).
    void present();
    // Real windows: copy each frame before it is shown, so saveScreenshot has the last presented
    // frame (costs a read-back per frame; turn on only when a screenshot is wanted).
    void setKeepLastFrame(bool keep);
    // Writes the last presented frame as a PNG (real windows without setKeepLastFrame: the frame
    // being drawn).
    bool saveScreenshot(const std::string& path, std::string& error);

private:
    Window() = default;
    void refreshSize();

    void* window_ = nullptr;    // SDL_Window*
    void* nativeRenderer_ = nullptr;  // SDL_Renderer*
    void* surface_ = nullptr;   // SDL_Surface* (offscreen target)
    std::unique_ptr<Renderer> renderer_;
    Screen screen_;
    Vec2 pixelsPerPoint_{1.0f, 1.0f};
    bool offscreen_ = false;
    bool fullscreen_ = false;
    // The windowed place and size to go back to when full screen ends.
    int savedX_ = 0, savedY_ = 0, savedW_ = 0, savedH_ = 0;
    bool minimized_ = false;
    bool videoInit_ = false;
    bool keepLastFrame_ = false;
    std::vector<uint32_t> lastFrame_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

}  // namespace eng
