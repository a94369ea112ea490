// Level sheet: one frame of every level, mid-run, on one image.
//
//   ds_level_sheet [--out FILE.png] [--at SECONDS] [--seed N] [--levels A-B] [--columns N]
//                  [--cell WxH]
//
// Each level of the build list is played headless by the built-in bot, from a fresh data folder,
// for --at seconds of game time (25 by default: every level is under way, the ball has dropped and
// the first traps are on the screen); its last frame is drawn at the cell size (216x384, the
// game's 9:16 portrait) and laid out in rows with the level's number under it. Exit status 0
// when every level was captured; a level that fails to start or to draw gets a grey cell, its
// reason on stderr, and exit status 1.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/scene/BuildList.h"
#include "support/scratch_dir.h"

namespace {

struct Args {
    std::string out = "level_sheet.png";
    double at = 25.0;
    unsigned long long seed = 1;
    int first = 1, last = -1;  // -1: the last level of the build list
    int columns = 9;
    int cellW = 216, cellH = 384;
};

int usage() {
    std::fputs("usage: ds_level_sheet [--out FILE.png] [--at SECONDS] [--seed N] [--levels A-B] [--columns N] "
               "[--cell WxH]\n",
               stderr);
    return 2;
}

bool readInt(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end != s && *end == '\0';
}

bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        long n = 0;
        if (k == "--out") {
            a.out = v;
        } else if (k == "--at") {
            char* end = nullptr;
            a.at = std::strtod(v, &end);
            if (end == v || *end != '\0' || a.at <= 0.0 || a.at > 600.0) return false;
        } else if (k == "--seed" && readInt(v, n) && n >= 0) {
            a.seed = static_cast<unsigned long long>(n);
        } else if (k == "--columns" && readInt(v, n) && n > 0 && n <= 45) {
            a.columns = static_cast<int>(n);
        } else if (k == "--levels") {
            const std::string s = v;
            const size_t dash = s.find('-');
            long lo = 0, hi = 0;
            if (!readInt(s.substr(0, dash).c_str(), lo)) return false;
            hi = lo;
            if (dash != std::string::npos && !readInt(s.substr(dash + 1).c_str(), hi)) return false;
            if (lo < 1 || hi < lo) return false;
            a.first = static_cast<int>(lo);
            a.last = static_cast<int>(hi);
        } else if (k == "--cell") {
            int w = 0, h = 0;
            if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 54 || h < 96 || w > 1080 || h > 1920) return false;
            a.cellW = w;
            a.cellH = h;
        } else {
            return false;
        }
    }
    return true;
}

// Plays one level and returns its last frame, or null with the reason in error.
SDL_Surface* capture(const Args& args, int level, std::string& error) {
    testsupport::ScratchDir dir("ds-level-sheet");
    app::Options o;
    o.headless = true;
    o.bot = true;
    o.scene = level;
    o.seed = args.seed;
    o.frames = static_cast<long>(args.at * 60.0 + 0.5);
    o.dataDir = dir.str();
    o.screenshotFile = dir.file("frame.png");
    o.screenWidth = args.cellW;
    o.screenHeight = args.cellH;
    {
        app::App a(o);
        if (!a.start(error)) return nullptr;
        if (a.run() != 0) {
            error = "the frame could not be saved";
            return nullptr;
        }
    }
    SDL_Surface* frame = IMG_Load(o.screenshotFile.c_str());
    if (!frame) error = IMG_GetError();
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse(argc, argv, args)) return usage();
    std::string error;
    const auto list = eng::BuildList::load("scenes/build_list.json", DS_ASSET_DIR, error);
    if (!list) {
        std::fprintf(stderr, "ds_level_sheet: %s\n", error.c_str());
        return 1;
    }
    const int lastLevel = list->size() - 1;
    if (args.last < 0) args.last = lastLevel;
    if (args.last > lastLevel) {
        std::fprintf(stderr, "ds_level_sheet: the build list has levels 1-%d\n", lastLevel);
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "ds_level_sheet: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont(DS_FONT_BOLD, std::max(12, args.cellW / 11));
    if (!font) {
        std::fprintf(stderr, "ds_level_sheet: cannot open font %s: %s\n", DS_FONT_BOLD, TTF_GetError());
        TTF_Quit();
        return 1;
    }
    eng::setLogToStderr(false);

    const int count = args.last - args.first + 1;
    const int columns = std::min(args.columns, count);
    const int rows = (count + columns - 1) / columns;
    const int gap = 8, label = TTF_FontLineSkip(font) + 6;
    const int pitchX = args.cellW + gap, pitchY = args.cellH + label + gap;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, columns * pitchX + gap, rows * pitchY + gap, 32,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "ds_level_sheet: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 24, 24, 30, 255));

    int failed = 0;
    for (int level = args.first; level <= args.last; ++level) {
        const int k = level - args.first;
        SDL_Rect cell{gap + (k % columns) * pitchX, gap + (k / columns) * pitchY, args.cellW, args.cellH};
        std::string why;
        SDL_Surface* frame = capture(args, level, why);
        if (frame) {
            SDL_BlitScaled(frame, nullptr, sheet, &cell);
            SDL_FreeSurface(frame);
        } else {
            ++failed;
            std::fprintf(stderr, "ds_level_sheet: level %d: %s\n", level, why.c_str());
            SDL_FillRect(sheet, &cell, SDL_MapRGBA(sheet->format, 90, 90, 90, 255));
        }
        const std::string name = "Level " + std::to_string(level);
        if (SDL_Surface* t = TTF_RenderUTF8_Blended(font, name.c_str(), SDL_Color{235, 235, 240, 255})) {
            SDL_Rect at{cell.x + (args.cellW - t->w) / 2, cell.y + args.cellH + 3, t->w, t->h};
            SDL_BlitSurface(t, nullptr, sheet, &at);
            SDL_FreeSurface(t);
        }
    }
    const int saved = IMG_SavePNG(sheet, args.out.c_str());
    if (saved != 0) std::fprintf(stderr, "ds_level_sheet: cannot write %s: %s\n", args.out.c_str(), IMG_GetError());
    SDL_FreeSurface(sheet);
    TTF_CloseFont(font);
    TTF_Quit();
    if (saved != 0) return 1;
    std::printf("ds_level_sheet: wrote %s (%d levels%s)\n", args.out.c_str(), count,
                failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    return failed ? 1 : 0;
}
