// Contact sheet for the sprite SVGs.
//
//   ds_contact_sheet [--dir DIR] [--out FILE.png] [--cell PX] [--columns N] [--bg dark|light]
//   ds_contact_sheet --render FILE.svg --size PX --out FILE.png
//   ds_contact_sheet --preview --out FILE.png [--dir DIR]
//
// --preview lays the world sprites out as a shaft in each of the three bands, at their
// intended world sizes (viewBox units / 100 = world units), and adds a main-menu mock-up of
// the UI sprites, to judge them in context.
//
// Every sprite is rasterised through SDL_image, the same loader the game uses, so what the
// sheet shows is what the game will draw. The tool also rejects SVG features that loader
// ignores (text, use, clip paths, masks, filters, style sheets, patterns, embedded images)
// and sprites that come out fully transparent. Exit status 0 means every sprite passed.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Which fields matter depends on the mode. A non-empty render path selects the single-sprite mode,
// size is read there alone, and cell, columns and lightBackground are read by buildSheet alone.
// The default out path applies to all three modes.
struct Options {
    fs::path dir = fs::path(DS_ASSET_DIR) / "sprites";
    fs::path out = "contact_sheet.png";
    fs::path render;
    int cell = 160;
    int columns = 8;
    int size = 256;
    bool lightBackground = false;
    bool preview = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: ds_contact_sheet [--dir DIR] [--out FILE.png] [--cell PX] [--columns N]"
                 " [--bg dark|light]\n"
                 "       ds_contact_sheet --render FILE.svg [--size PX] --out FILE.png\n"
                 "       ds_contact_sheet --preview [--dir DIR] --out FILE.png\n");
}

// Takes the whole string or nothing: "12px" fails because strtol stops at the p. The range is
// checked on the long before the cast, so an overflowing number, which strtol clamps, is refused
// as well. On failure out keeps its old value.
bool parseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i, so it must run just for the option that matched; the && in the conditions
        // below sees to that. For an option at the end of the line it returns null, every later
        // branch fails too, and the final else reports the option as incomplete.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--dir" && (v = next())) {
            o.dir = v;
        } else if (a == "--out" && (v = next())) {
            o.out = v;
        } else if (a == "--render" && (v = next())) {
            o.render = v;
        } else if (a == "--preview") {
            o.preview = true;
        } else if (a == "--cell" && (v = next())) {
            if (!parseInt(v, 32, 1024, o.cell)) {
                std::fprintf(stderr, "--cell wants a number from 32 to 1024, got '%s'\n", v);
                return false;
            }
        } else if (a == "--columns" && (v = next())) {
            if (!parseInt(v, 1, 64, o.columns)) {
                std::fprintf(stderr, "--columns wants a number from 1 to 64, got '%s'\n", v);
                return false;
            }
        } else if (a == "--size" && (v = next())) {
            if (!parseInt(v, 8, 4096, o.size)) {
                std::fprintf(stderr, "--size wants a number from 8 to 4096, got '%s'\n", v);
                return false;
            }
        } else if (a == "--bg" && (v = next())) {
            std::string b = v;
            if (b != "dark" && b != "light") {
                std::fprintf(stderr, "--bg wants dark or light, got '%s'\n", v);
                return false;
            }
            o.lightBackground = b == "light";
        } else {
            std::fprintf(stderr, "unknown or incomplete argument '%s'\n", a.c_str());
            return false;
        }
    }
    return true;
}

// Features the SDL_image SVG loader silently drops; a sprite using them would look wrong in game.
std::string unsupportedFeature(const std::string& text) {
    // These are matched as plain prefixes anywhere in the text, so "<text" also catches
    // "<textPath", and a tag inside an XML comment counts too.
    static const char* kTags[] = {"<text", "<use", "<clipPath", "<mask", "<filter", "<style",
                                  "<pattern", "<image", "<symbol", "<foreignObject"};
    for (const char* tag : kTags) {
        if (text.find(tag) != std::string::npos) {
            // Skips the "<" so that the message names the bare tag. An empty return value means
            // nothing was found, so a non-empty string is the failure signal.
            return tag + 1;
        }
    }
    if (text.find("viewBox") == std::string::npos) {
        return "missing viewBox";
    }
    return {};
}

// Fails if the file can't be opened, and then leaves out alone. An empty file gives an empty
// string and true; loadFitted then turns it down for its missing viewBox.
bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Rasterises an SVG held in memory. Width and height of 0 keep the document's own size.
SDL_Surface* rasterise(const std::string& text, int width, int height) {
    // The stream reads straight from text without copying it, so it has to be closed before text
    // goes away. The image loader does not close it, hence the SDL_RWclose right after the load,
    // on success and failure alike.
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) {
        return nullptr;
    }
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (!s) {
        return nullptr;
    }
    // Fixes the byte order to R, G, B, A whatever the loader or the machine uses; fullyTransparent
    // relies on alpha being the fourth byte. The caller owns the returned surface, and a failed
    // conversion comes back as null.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
}

// Needs four bytes per pixel with alpha last, as rasterise delivers. It stops at the first pixel
// with any alpha at all, so a single faint pixel is enough to pass. Rows are stepped by pitch
// because they may be padded.
bool fullyTransparent(SDL_Surface* s) {
    SDL_LockSurface(s);
    bool empty = true;
    for (int y = 0; y < s->h && empty; ++y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (row[x * 4 + 3] != 0) {
                empty = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(s);
    return empty;
}

// Loads one sprite fitted inside box x box pixels, keeping its aspect ratio.
SDL_Surface* loadFitted(const fs::path& p, int box, std::string& error) {
    std::string text;
    if (!readFile(p, text)) {
        error = "cannot read file";
        return nullptr;
    }
    if (std::string bad = unsupportedFeature(text); !bad.empty()) {
        error = "uses unsupported SVG feature: " + bad;
        return nullptr;
    }
    // The first pass is there just to learn the natural size. The sprite is then rasterised again
    // from the vector data at its final size, which keeps edges sharp where scaling the first
    // bitmap would blur them.
    SDL_Surface* natural = rasterise(text, 0, 0);
    if (!natural) {
        error = std::string("does not load: ") + IMG_GetError();
        return nullptr;
    }
    int w = natural->w;
    int h = natural->h;
    SDL_FreeSurface(natural);
    if (w <= 0 || h <= 0) {
        error = "has no size";
        return nullptr;
    }
    // The longer side fills the box: a 200 x 100 sprite in a box of 152 gets scale 0.76 and
    // becomes 152 x 76. Adding 0.5 rounds to the nearest pixel, and the lower limit of 1 keeps a
    // very thin sprite from ending up with a zero side, which rasterise would take as "natural
    // size".
    float scale = static_cast<float>(box) / static_cast<float>(std::max(w, h));
    int tw = std::max(1, static_cast<int>(w * scale + 0.5f));
    int th = std::max(1, static_cast<int>(h * scale + 0.5f));
    SDL_Surface* s = rasterise(text, tw, th);
    if (!s) {
        error = std::string("does not load at size: ") + IMG_GetError();
        return nullptr;
    }
    if (fullyTransparent(s)) {
        SDL_FreeSurface(s);
        error = "renders fully transparent";
        return nullptr;
    }
    return s;
}

// Goes through loadFitted, so a sprite meets the same checks here as on the sheet. The size is
// that of the longer side, and no background is painted, so transparent areas stay transparent in
// the PNG.
int renderOne(const Options& o) {
    std::string error;
    SDL_Surface* s = loadFitted(o.render, o.size, error);
    if (!s) {
        std::fprintf(stderr, "%s: %s\n", o.render.string().c_str(), error.c_str());
        return 1;
    }
    int rc = IMG_SavePNG(s, o.out.string().c_str()) == 0 ? 0 : 1;
    if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", o.out.string().c_str(), IMG_GetError());
    }
    SDL_FreeSurface(s);
    return rc;
}

// Tiles are counted from the corner of the area, so the pattern looks the same in every cell. The
// last row and column are cut to fit: a 32 pixel cell ends in tiles 2 pixels wide.
void fillChecker(SDL_Surface* sheet, SDL_Rect area, bool light) {
    const int tile = 10;
    Uint32 a = light ? SDL_MapRGB(sheet->format, 236, 236, 240)
                     : SDL_MapRGB(sheet->format, 52, 54, 66);
    Uint32 b = light ? SDL_MapRGB(sheet->format, 214, 214, 222)
                     : SDL_MapRGB(sheet->format, 40, 42, 52);
    for (int y = 0; y < area.h; y += tile) {
        for (int x = 0; x < area.w; x += tile) {
            SDL_Rect r{area.x + x, area.y + y, std::min(tile, area.w - x),
                       std::min(tile, area.h - y)};
            SDL_FillRect(sheet, &r, ((x / tile + y / tile) % 2) ? a : b);
        }
    }
}

int buildSheet(const Options& o) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Uses the error_code forms of the constructor and increment, which report through ec instead
    // of throwing. An error ends the loop, and the check below then gives up rather than show a
    // partial list.
    for (auto it = fs::recursive_directory_iterator(o.dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".svg") {
            files.push_back(it->path());
        }
    }
    if (ec) {
        std::fprintf(stderr, "cannot list %s: %s\n", o.dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    if (files.empty()) {
        std::fprintf(stderr, "no .svg files under %s\n", o.dir.string().c_str());
        return 1;
    }
    // Directory iteration has no defined order; sorting makes repeated sheets comparable and keeps
    // the sprites of one folder together.
    std::sort(files.begin(), files.end());

    // The label size follows the cell: 160 pixels give 13 points, and cells under 132 pixels get
    // the minimum of 10.
    TTF_Font* font = TTF_OpenFont(DS_FONT_REGULAR, std::max(10, o.cell / 12));
    if (!font) {
        std::fprintf(stderr, "cannot open font %s: %s\n", DS_FONT_REGULAR, TTF_GetError());
        return 1;
    }
    // The 4 extra pixels leave 2 above the name, where it is drawn at cell + 2, and 2 below.
    const int label = TTF_FontLineSkip(font) + 4;
    const int gap = 6;
    // Fewer files than columns narrow the sheet. The empty list was ruled out above and parseArgs
    // holds columns to at least 1, so cols can't be 0 in the divisions that follow. Rows round up:
    // 17 files in 8 columns give (17 + 7) / 8 = 3.
    const int cols = std::min<int>(o.columns, static_cast<int>(files.size()));
    const int rows = (static_cast<int>(files.size()) + cols - 1) / cols;
    const int cellH = o.cell + label;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(
        0, gap + cols * (o.cell + gap), gap + rows * (cellH + gap), 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "cannot create the sheet: %s\n", SDL_GetError());
        TTF_CloseFont(font);
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 20, 20, 26));

    int failures = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // Index 9 with 8 columns lands in column 1 of row 1; with 160 pixel cells its left edge is
        // 6 + 166 = 172.
        int cx = gap + static_cast<int>(i % cols) * (o.cell + gap);
        int cy = gap + static_cast<int>(i / cols) * (cellH + gap);
        fillChecker(sheet, SDL_Rect{cx, cy, o.cell, o.cell}, o.lightBackground);
        std::string error;
        // Taking 8 off the box leaves a margin of 4 pixels at both ends of the longer side.
        SDL_Surface* s = loadFitted(files[i], o.cell - 8, error);
        // The label is the path below the sprite folder without its extension, such as "ui/logo",
        // which tells apart equal file names in different folders.
        std::string name = files[i].lexically_relative(o.dir).replace_extension().string();
        if (s) {
            SDL_Rect dst{cx + (o.cell - s->w) / 2, cy + (o.cell - s->h) / 2, s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(s, nullptr, sheet, &dst);
            SDL_FreeSurface(s);
        } else {
            // A bad sprite does not stop the run. Its cell turns red, its name is still printed
            // below, and the count makes the exit status 1 after the sheet has been written.
            ++failures;
            std::fprintf(stderr, "%s: %s\n", files[i].string().c_str(), error.c_str());
            SDL_Rect r{cx, cy, o.cell, o.cell};
            SDL_FillRect(sheet, &r, SDL_MapRGB(sheet->format, 160, 30, 40));
        }
        SDL_Color white{230, 230, 240, 255};
        if (SDL_Surface* t = TTF_RenderUTF8_Blended(font, name.c_str(), white)) {
            // A name wider than the cell is cut on the right so it can't run into its neighbour:
            // 200 pixels in a 160 pixel cell show the first 160 from the left edge. A 100 pixel
            // name is centred with an offset of 30.
            SDL_Rect src{0, 0, std::min(t->w, o.cell), t->h};
            SDL_Rect dst{cx + std::max(0, (o.cell - t->w) / 2), cy + o.cell + 2, src.w, src.h};
            SDL_BlitSurface(t, &src, sheet, &dst);
            SDL_FreeSurface(t);
        }
    }
    TTF_CloseFont(font);
    int rc = IMG_SavePNG(sheet, o.out.string().c_str());
    SDL_FreeSurface(sheet);
    if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", o.out.string().c_str(), IMG_GetError());
        return 1;
    }
    std::printf("%zu sprites, %d failed, sheet written to %s\n", files.size(), failures,
                o.out.string().c_str());
    return failures == 0 ? 0 : 1;
}


// World size of a sprite in units: its viewBox size / 100.
bool worldSize(const std::string& text, float& w, float& h) {
    // Wants viewBox=" in exactly this spelling, which is stricter than the search in
    // unsupportedFeature. The 9 added below is the length of that text, so scanning starts at the
    // first number.
    size_t at = text.find("viewBox=\"");
    if (at == std::string::npos) {
        return false;
    }
    float x = 0, y = 0;
    // The numbers must be separated by white space. The division sits behind the && so that it
    // runs after both sizes proved positive: "0 0 256 128" gives 2.56 x 1.28. After a false return
    // w and h are not usable.
    return std::sscanf(text.c_str() + at + 9, "%f %f %f %f", &x, &y, &w, &h) == 4 && w > 0 &&
           h > 0 && ((w /= 100.0f), (h /= 100.0f), true);
}

// Draws one sprite centred on world point (cx, cy), stretched to (w, h) world units when given,
// the way the game stretches a texture; y grows downward here, as on screen.
class Shaft {
public:
    // The target surface is borrowed, not owned. originX is the left edge of the panel in pixels,
    // while world y 0 is the top of the sheet. Clipping to the panel is left to the caller.
    Shaft(SDL_Surface* target, const fs::path& dir, int originX, float pixelsPerUnit)
        : target_(target), dir_(dir), originX_(originX), ppu_(pixelsPerUnit) {}

    // A w or h of 0 or less means the sprite's own size on that axis. The colour multiplies the
    // sprite's pixels, so 255 leaves them unchanged. A failure is printed and remembered in ok_,
    // so callers may ignore the result and go on drawing.
    bool draw(const std::string& name, float cx, float cy, float w = 0, float h = 0,
              Uint8 r = 255, Uint8 g = 255, Uint8 b = 255, Uint8 alpha = 255) {
        std::string text;
        float nw = 0, nh = 0;
        if (!readFile(dir_ / name, text) || !worldSize(text, nw, nh)) {
            std::fprintf(stderr, "preview: cannot use %s\n", name.c_str());
            ok_ = false;
            return false;
        }
        // The scale touches the natural size alone. A w or h passed in must already be in world
        // units, even while UI pixels are on.
        nw *= unitScale_;
        nh *= unitScale_;
        if (w <= 0) {
            w = nw;
        }
        if (h <= 0) {
            h = nh;
        }
        // Rasterises at the natural size, not the requested one; the blit below does the
        // stretching, so distortion shows up as it would with a texture.
        SDL_Surface* s = rasterise(text, std::max(1, static_cast<int>(nw * ppu_ + 0.5f)),
                                   std::max(1, static_cast<int>(nh * ppu_ + 0.5f)));
        if (!s) {
            std::fprintf(stderr, "preview: %s does not load\n", name.c_str());
            ok_ = false;
            return false;
        }
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(s, r, g, b);
        SDL_SetSurfaceAlphaMod(s, alpha);
        SDL_Rect dst{originX_ + static_cast<int>((cx - w / 2) * ppu_),
                     static_cast<int>((cy - h / 2) * ppu_), static_cast<int>(w * ppu_ + 0.5f),
                     static_cast<int>(h * ppu_ + 0.5f)};
        SDL_BlitScaled(s, nullptr, target_, &dst);
        SDL_FreeSurface(s);
        return true;
    }

    // A platform: two segments left and right of a gap centred at gapX.
    void platform(const std::string& name, float y, float gapX, float gap, float width) {
        // With width 5.625, gapX 1.4 and gap 1.0, the left segment is 0.9 wide and the right one
        // 3.725, covering 1.9 to 5.625. The gap must stay inside the width: a segment of zero or
        // less would make draw fall back to the sprite's natural width.
        float left = gapX - gap / 2;
        float right = width - (gapX + gap / 2);
        draw(name, left / 2, y, left, 0.4f);
        draw(name, width - right / 2, y, right, 0.4f);
    }

    bool ok() const { return ok_; }

    // UI sprites are sized in reference pixels of a 1080-wide canvas, not in world units.
    void useUiPixels(bool on) { unitScale_ = on ? 100.0f / 192.0f : 1.0f; }

private:
    // With UI pixels on this is 100 / 192: it undoes the division by 100 in worldSize and applies
    // 1080 / 5.625 = 192 pixels per unit. A 192 pixel wide sprite then measures 1 unit.
    float unitScale_ = 1.0f;
    SDL_Surface* target_;
    fs::path dir_;
    int originX_;
    float ppu_;
    // Goes false on the first sprite that can't be drawn and stays false for the life of the
    // object.
    bool ok_ = true;
};

int buildPreview(const Options& o) {
    const float ppu = 100.0f;
    const float viewW = 5.625f;
    const float viewH = 10.0f;
    // The first three names also build the file names of the background, platform and wall
    // sprites, while "menu" takes its own branch. Adding a band means changing the panel count in
    // the sheet width and the loop, and the balls array, which is indexed by the same i.
    const char* bands[] = {"dusk", "garden", "night", "menu"};
    // 562.5 is cut to 562, so the sheet is 4 * 562 + 3 * 8 = 2272 pixels wide and 1000 high.
    const int panelW = static_cast<int>(viewW * ppu);
    const int gap = 8;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 4 * panelW + 3 * gap,
                                                        static_cast<int>(viewH * ppu), 32,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "cannot create the preview: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 20, 20, 26));
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        std::string band = bands[i];
        int ox = i * (panelW + gap);
        // Some sprites reach past the panel's edges; without the clip they would paint over the
        // gap and the neighbouring panel.
        SDL_Rect clip{ox, 0, panelW, sheet->h};
        SDL_SetClipRect(sheet, &clip);
        Shaft s(sheet, o.dir, ox, ppu);
        if (band == "menu") {
            // Main menu mock-up; positions in 1080 x 1920 reference px.
            const float u = 1.0f / 192.0f;
            s.draw("world/bg_menu.svg", viewW / 2, viewH / 2);
            // Must come after the background, which is sized in world units, and before the UI
            // sprites, which are sized in reference pixels.
            s.useUiPixels(true);
            s.draw("ui/logo.svg", 540 * u, 470 * u);
            s.draw("ui/button_play.svg", 540 * u, 1060 * u);
            const char* icons[] = {"ui/icons/icon_map.svg", "ui/icons/icon_workshop.svg",
                                   "ui/icons/icon_settings.svg"};
            for (int b = 0; b < 3; ++b) {
                // Gives 300, 540 and 780, a row centred on the 1080 canvas.
                float x = (300 + b * 240) * u;
                s.draw("ui/button_round.svg", x, 1440 * u, 0, 0, 94, 209, 255);
                s.draw(icons[b], x, 1438 * u, 0, 0, 27, 42, 107);
            }
            s.draw("ui/progress_bg.svg", 540 * u, 1700 * u);
            // Width and height are given explicitly and so need the factor u: 408 pixels centred
            // on 450 cover 246 to 654.
            s.draw("ui/progress_fill.svg", 450 * u, 1700 * u, 408 * u, 36 * u, 255, 210, 63);
            s.draw("ui/icons/icon_coin.svg", 120 * u, 110 * u);
            s.draw("ui/map_node.svg", 900 * u, 110 * u, 0, 0, 93, 214, 93);
            s.draw("ui/lock_badge.svg", 950 * u, 160 * u);
            s.draw("ui/tutorial_hand.svg", 700 * u, 1180 * u);
            ok = ok && s.ok();
            continue;
        }
        std::string plat = "world/platform_" + band + ".svg";
        s.draw("world/bg_" + band + ".svg", viewW / 2, viewH / 2);
        s.platform(plat, 2.2f, 1.4f + i * 0.9f, 1.0f, viewW);
        s.platform(plat, 4.6f, 4.0f - i * 0.6f, 1.1f, viewW);
        s.platform(plat, 7.0f, 2.2f + i * 0.5f, 1.0f, viewW);
        // Platforms are 0.4 thick, so the top of this one is at 4.4. The spikes reach down to
        // 4.42, sinking 0.02 into it so that no seam shows.
        s.draw("hazards/spikes.svg", 4.6f, 4.6f - 0.38f, 1.0f, 0.4f);
        s.draw("world/platform_finish.svg", viewW / 2, 9.5f);
        s.draw("world/finish_flag.svg", 4.6f, 9.5f - 0.25f - 0.45f);
        for (int c = 0; c < 4; ++c) {
            s.draw("pickups/coin.svg", 1.3f + c * 0.5f, 3.5f);
        }
        // Draw order is depth order: the glow comes first so that the pickup lies on top of it.
        s.draw("pickups/glow.svg", 4.2f, 3.2f, 0, 0, 255, 230, 80, 200);
        s.draw("pickups/lightning.svg", 4.2f, 3.2f);
        s.draw("pickups/glow.svg", 1.0f, 5.8f, 0, 0, 62, 230, 193, 200);
        s.draw("pickups/shield.svg", 1.0f, 5.8f);
        s.draw("pickups/glow.svg", 4.6f, 8.2f, 0, 0, 255, 90, 80, 200);
        s.draw("pickups/magnet.svg", 4.6f, 8.2f);
        s.draw("hazards/saw.svg", 3.2f, 5.9f);
        s.draw("hazards/spikeball.svg", 1.2f, 8.3f);
        s.draw("hazards/ice_shard.svg", 2.9f, 1.0f);
        s.draw("hazards/ice_shard.svg", 0.7f, 3.0f);
        const char* balls[] = {"balls/ball_normal.svg", "balls/ball_king.svg",
                               "balls/ball_punk.svg"};
        float bx = 0.9f + i * 1.6f;
        // Platform centre, minus half its thickness, minus 0.25 puts the ball's centre at 1.75,
        // above the top platform.
        float by = 2.2f - 0.2f - 0.25f;
        s.draw("pickups/magnet_aura.svg", bx, by, 1.6f, 1.6f);
        s.draw(balls[i], bx, by);
        s.draw("pickups/shield_bubble.svg", bx, by);
        // Centred on the panel's edge, so the clip leaves just the inner 0.2 units, or 20 pixels,
        // in view. Drawn late so that the walls cover the ends of the platforms.
        s.draw("world/wall_" + band + ".svg", 0.0f, viewH / 2, 0.4f, viewH);
        s.draw("world/wall_" + band + ".svg", viewW, viewH / 2, 0.4f, viewH);
        ok = ok && s.ok();
    }
    // The clip rectangle belongs to the surface and would otherwise still be that of the last
    // panel.
    SDL_SetClipRect(sheet, nullptr);
    int rc = IMG_SavePNG(sheet, o.out.string().c_str());
    SDL_FreeSurface(sheet);
    if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", o.out.string().c_str(), IMG_GetError());
        return 1;
    }
    // Missing sprites still leave a written preview to look at, but the status is 1.
    return ok ? 0 : 1;
}

}  // namespace

// Exits with 2 for bad arguments and 1 for a failed run. SDL_Init isn't called, as the work is
// done on surfaces in memory.
int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) {
        usage();
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF_Init failed: %s\n", TTF_GetError());
        return 1;
    }
    // When both are given, --preview wins over --render; with neither, the sheet is built. The
    // font is closed inside buildSheet, before TTF_Quit.
    int rc = o.preview ? buildPreview(o) : o.render.empty() ? buildSheet(o) : renderOne(o);
    TTF_Quit();
    return rc;
}
