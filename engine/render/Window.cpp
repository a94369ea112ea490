/*
 * Opens either an SDL window or a memory surface, puts one SDL renderer on top and wraps it in a
 * Renderer, so the rest of the class works the same on both. Drawing ends in present(), which can
 * keep a copy of the frame that saveScreenshot() later encodes. Sizes flow from SDL through
 * refreshSize() into screen_, at creation and again after window events and full-screen toggles.
 * The window takes its icon from an SVG that is drawn twice to trim its margins. Failures in
 * creation and screenshots come back as text in the error argument.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

namespace eng {

namespace {
// The members hold SDL handles as void*, so each cast here must match the type that was stored.
SDL_Window* win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Surface* surf(void* p) { return static_cast<SDL_Surface*>(p); }

// Window managers scale the icon to what they show (16 to 48 pixels mostly).
constexpr int kIconPixels = 64;

// The caller owns the returned surface; null means the file could not be opened, drawn or
// converted. The stream is closed here because the SVG loader leaves it open. Converting to RGBA32
// fixes the byte order that drawIcon() relies on.
SDL_Surface* loadSvg(const std::string& path, int size) {
    SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb");
    if (!in) return nullptr;
    SDL_Surface* drawn = IMG_LoadSizedSVG_RW(in, size, size);
    SDL_RWclose(in);
    if (!drawn) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    return rgba;
}

// The drawing fills the icon: a sprite's clear margins (room for a skin's hat) are cut off by
// drawing it larger and keeping the square round its visible pixels.
SDL_Surface* drawIcon(const std::string& path) {
    SDL_Surface* probe = loadSvg(path, kIconPixels);
    if (!probe) return nullptr;
    // The bounds start inside out, so the first visible pixel sets all four, and right stays -1
    // when the drawing is wholly transparent.
    int left = probe->w, top = probe->h, right = -1, bottom = -1;
    for (int y = 0; y < probe->h; ++y) {
        // Rows are stepped by pitch, since SDL may pad them beyond four bytes per pixel; in RGBA32
        // the fourth byte is alpha.
        const auto* row = static_cast<const Uint8*>(probe->pixels) + y * probe->pitch;
        for (int x = 0; x < probe->w; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const int side = std::max(right - left, bottom - top) + 1;
    // An empty drawing, or one already within two pixels of the full size, is used as it is.
    // Testing right first also keeps side at 1 or more for the division below.
    if (right < 0 || side >= kIconPixels - 2) return probe;
    // Enlarges so that the visible part spans about 64 pixels: with left 12 and right 51 side is
    // 40, so size is 64 * 64 / 40 = 102, and 40 pixels grow to nearly 64.
    const int size = kIconPixels * kIconPixels / side;
    SDL_Surface* big = loadSvg(path, size);
    if (!big) return probe;
    // Taken from the width really drawn rather than from size, as the loader may fit the drawing
    // to its own proportions. In the example it is 102 / 64, which puts centreX at 51 and the left
    // edge of the cut at 19.
    const double scale = static_cast<double>(big->w) / probe->w;
    const int centreX = static_cast<int>((left + right + 1) * scale / 2);
    const int centreY = static_cast<int>((top + bottom + 1) * scale / 2);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kIconPixels, kIconPixels, 32, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
        SDL_FillRect(icon, nullptr, SDL_MapRGBA(icon->format, 0, 0, 0, 0));
        // Copies colour and alpha as they are; blending would mix the soft edges into the clear
        // background. Where the cut reaches past the drawing, SDL clips it and the cleared pixels
        // remain.
        SDL_SetSurfaceBlendMode(big, SDL_BLENDMODE_NONE);
        SDL_Rect from{centreX - kIconPixels / 2, centreY - kIconPixels / 2, kIconPixels, kIconPixels};
        SDL_BlitSurface(big, &from, icon, nullptr);
    }
    SDL_FreeSurface(big);
    SDL_FreeSurface(probe);
    return icon;
}

// The PNG is encoded into memory and written with checked calls: the image library's own file
// writer does not report a write that fails on close (a full disk).
size_t appendToVector(SDL_RWops* ctx, const void* data, size_t size, size_t count) {
    // data1 carries the vector that saveScreenshot() attached, which must outlive the stream. The
    // result is a count of objects, not bytes, as SDL expects from a write callback.
    auto* bytes = static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1);
    const auto* from = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), from, from + size * count);
    return count;
}

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    // Saved at once, because fclose below may overwrite errno before the message is built.
    const int why = errno;
    // fclose stands first so that the file is closed even after a failed write. A write error is
    // reported in preference to a close error.
    if (std::fclose(f) != 0 || !wrote) {
        error = "cannot write '" + path + "' whole: " + std::strerror(wrote ? errno : why);
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<Window> Window::create(const Config& config, std::string& error) {
    // Handles go into w as soon as they exist, so an early return lets the destructor release
    // whatever was made so far.
    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = config.offscreen;
    const int width = config.width > 0 ? config.width : 540;
    const int height = config.height > 0 ? config.height : 960;
    // Linear filtering for scaled sprites (the default is nearest).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (config.offscreen) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) {
            error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
            return nullptr;
        }
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        if (!r) {
            // The surface is not yet stored in w, so it has to be freed by hand here.
            SDL_FreeSurface(s);
            error = std::string("cannot make the offscreen renderer: ") + SDL_GetError();
            return nullptr;
        }
        w->surface_ = s;
        w->nativeRenderer_ = r;
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start video: ") + SDL_GetError();
            return nullptr;
        }
        // Set only after success, so that the destructor's quit call pairs with a successful
        // start.
        w->videoInit_ = true;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Window* sw = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
        if (!sw) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return nullptr;  // the destructor ends the video subsystem
        }
        w->window_ = sw;
        w->fullscreen_ = config.fullscreen;
        if (!config.iconSvg.empty()) {
            if (SDL_Surface* icon = drawIcon(config.iconSvg)) {
                SDL_SetWindowIcon(sw, icon);
                SDL_FreeSurface(icon);
            } else {
                logWarning("window: cannot draw the icon " + config.iconSvg + ": " + IMG_GetError());
            }
        }
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        SDL_Renderer* r = SDL_CreateRenderer(sw, -1, rflags);
        if (!r) {
            logWarning(std::string("window: no accelerated renderer (") + SDL_GetError() +
                       "), drawing in software");
            r = SDL_CreateRenderer(sw, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!r) {
            error = std::string("cannot make a renderer: ") + SDL_GetError();
            return nullptr;
        }
        w->nativeRenderer_ = r;
    }
    w->renderer_ = std::make_unique<Renderer>(w->nativeRenderer_);
    // Fills screen_ before the caller sees the window, without waiting for a first size event.
    w->refreshSize();
    return w;
}

Window::~Window() {
    // Teardown runs from user to used: the Renderer goes before the SDL renderer it draws with,
    // and that before the surface or window it draws on.
    renderer_.reset();
    if (nativeRenderer_) SDL_DestroyRenderer(ren(nativeRenderer_));
    if (surface_) SDL_FreeSurface(surf(surface_));
    if (window_) SDL_DestroyWindow(win(window_));
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::refreshSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(ren(nativeRenderer_), &w, &h);
    // A zero size, or a failed query, keeps the last good one, so screen_ is not set to an empty
    // area.
    if (w > 0 && h > 0) screen_.setSize(w, h);
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(win(window_), &ww, &wh);
        if (ww > 0 && wh > 0 && w > 0 && h > 0) {
            // A 540-wide window with a 1080-wide drawable gives 2. Offscreen there is no window,
            // and the ratio stays 1.
            pixelsPerPoint_ = {static_cast<float>(w) / static_cast<float>(ww), static_cast<float>(h) / static_cast<float>(wh)};
        }
    }
}

WindowEvent Window::handleEvent(const void* sdlEvent) {
    const auto* e = static_cast<const SDL_Event*>(sdlEvent);
    if (!e) return WindowEvent::None;
    // Checked ahead of the window test, so a quit request also gets through offscreen.
    if (e->type == SDL_QUIT) return WindowEvent::CloseRequested;
    if (e->type != SDL_WINDOWEVENT || !window_ || e->window.windowID != SDL_GetWindowID(win(window_))) {
        return WindowEvent::None;
    }
    switch (e->window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return WindowEvent::CloseRequested;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            ++screen_.focusLosses;
            return WindowEvent::Minimized;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // SDL sends the restored event after a maximised state too; minimized_ tells a return
            // from the task bar from a plain change of size.
            if (minimized_) {
                minimized_ = false;
                refreshSize();
                return WindowEvent::Restored;
            }
            refreshSize();
            return WindowEvent::Resized;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ++screen_.focusLosses;
            return WindowEvent::FocusLost;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return WindowEvent::FocusGained;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: {
            // One resize can raise both events. Comparing the counter around the refresh reports
            // Resized only when it moved, so a repeat gives None.
            const unsigned before = screen_.changeCount;
            refreshSize();
            return screen_.changeCount != before ? WindowEvent::Resized : WindowEvent::None;
        }
        default:
            return WindowEvent::None;
    }
}

void Window::toggleFullscreen() {
    if (!window_) return;
    SDL_Window* w = win(window_);
    // Full screen is a borderless window over the whole monitor the window is on, not SDL's
    // desktop full screen: that asks the window manager, and without one (a bare X server, a
    // kiosk) the window kept its size while SDL believed it had the monitor's, so only a corner
    // of each frame showed and a second F11 did not bring the window back. Moving and sizing
    // the window ourselves works with and without a window manager; the drawable size is taken
    // from the size events that follow, when the window really has changed.
    if (!fullscreen_) {
        const int display = SDL_GetWindowDisplayIndex(w);
        SDL_Rect bounds;
        // Nothing has been changed yet, so on failure the window stays windowed and fullscreen_
        // stays false.
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
            logWarning(std::string("window: cannot find the monitor for full screen: ") + SDL_GetError());
            return;
        }
        // Must be read before the window is moved and sized, or the way back would lead to the
        // monitor's bounds.
        SDL_GetWindowPosition(w, &savedX_, &savedY_);
        SDL_GetWindowSize(w, &savedW_, &savedH_);
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowResizable(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        SDL_SetWindowSize(w, bounds.w, bounds.h);
        SDL_RaiseWindow(w);
        fullscreen_ = true;
    } else {
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w, 0);  // started so
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowResizable(w, SDL_TRUE);
        // Both are still 0 if the window was created full screen and has not been toggled into it
        // since; SDL then decides the size.
        if (savedW_ > 0 && savedH_ > 0) {
            SDL_SetWindowSize(w, savedW_, savedH_);
            SDL_SetWindowPosition(w, savedX_, savedY_);
        }
        fullscreen_ = false;
    }
    refreshSize();
}

void Window::setKeepLastFrame(bool keep) {
    keepLastFrame_ = keep;
    // Without this, saveScreenshot() would go on using an old copy instead of reading the current
    // frame.
    if (!keep) lastFrame_.clear();
}

void Window::present() {
    renderer_->flush();
    if (!offscreen_ && keepLastFrame_) {
        // The back buffer is undefined after a flip, so copy it first.
        renderer_->readPixels(lastFrame_, lastWidth_, lastHeight_);
    }
    SDL_RenderPresent(ren(nativeRenderer_));
}

bool Window::saveScreenshot(const std::string& path, std::string& error) {
    SDL_Surface* out = nullptr;
    bool own = false;
    std::vector<uint32_t> pixels;
    if (offscreen_) {
        out = surf(surface_);
    } else {
        int w = 0, h = 0;
        if (!lastFrame_.empty()) {
            // The copy lives in pixels because the surface made below points into that vector
            // without copying it, so it must last until encoding ends.
            pixels = lastFrame_;
            w = lastWidth_;
            h = lastHeight_;
        } else if (!renderer_->readPixels(pixels, w, h)) {
            error = std::string("cannot read the frame: ") + SDL_GetError();
            return false;
        }
        out = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        own = true;
    }
    if (!out) {
        error = std::string("cannot prepare the screenshot: ") + SDL_GetError();
        return false;
    }
    std::vector<unsigned char> png;
    SDL_RWops* sink = SDL_AllocRW();
    int rc = -1;
    if (sink) {
        sink->type = SDL_RWOPS_UNKNOWN;
        sink->write = appendToVector;
        sink->close = [](SDL_RWops* ctx) {
            SDL_FreeRW(ctx);
            return 0;
        };
        sink->hidden.unknown.data1 = &png;
        // The final 1 makes the image library close the sink, which frees the stream through the
        // lambda above; png stays. If no stream could be allocated, rc remains -1 and counts as an
        // encoding failure.
        rc = IMG_SavePNG_RW(out, sink, 1);
    }
    // The offscreen surface belongs to the window and must survive the screenshot.
    if (own) SDL_FreeSurface(out);
    if (rc != 0) {
        error = "cannot encode '" + path + "': " + IMG_GetError();
        return false;
    }
    // The file is opened only once encoding has succeeded, so a failed encode leaves an existing
    // file untouched.
    return writeWholeFile(path, png, error);
}

}  // namespace eng
