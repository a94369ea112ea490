// ds_icon SVG SIZE OUT.png: rasterises an SVG to a square PNG of SIZE pixels, the image centred
// and fitted inside with its aspect kept, on a transparent ground.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ds_icon SVG SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0 || size > 4096) {
        std::fprintf(stderr, "ds_icon: bad size '%s'\n", argv[2]);
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    // Width and height both given: SDL_image fits the drawing into them, aspect kept.
    SDL_Surface* art = in ? IMG_LoadSizedSVG_RW(in, size, size) : nullptr;
    if (in) SDL_RWclose(in);
    if (!art) {
        std::fprintf(stderr, "ds_icon: %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(icon, nullptr, SDL_MapRGBA(icon->format, 0, 0, 0, 0));
    SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_NONE);
    SDL_Rect at{(size - art->w) / 2, (size - art->h) / 2, art->w, art->h};
    SDL_BlitSurface(art, nullptr, icon, &at);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(argv[3]).parent_path(), ec);
    const int rc = IMG_SavePNG(icon, argv[3]);
    SDL_FreeSurface(icon);
    SDL_FreeSurface(art);
    if (rc != 0) {
        std::fprintf(stderr, "ds_icon: %s: %s\n", argv[3], IMG_GetError());
        return 1;
    }
    return 0;
}
