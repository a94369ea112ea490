#pragma once
// SDL_ttf, reached through this table. On the desktop the library is opened when the first text
// renderer starts: a run that draws no text (headless without a screenshot) never maps it, nor
// FreeType, HarfBuzz and GLib behind it (about 1.2 MB resident). The web build links it in.
#include <SDL_ttf.h>

#include <string>

namespace eng {

struct FontLibrary {
    decltype(&TTF_Init) init;
    decltype(&TTF_Quit) quit;
    decltype(&TTF_OpenFont) openFont;
    decltype(&TTF_CloseFont) closeFont;
    decltype(&TTF_SetFontHinting) setFontHinting;
    decltype(&TTF_FontLineSkip) fontLineSkip;
    decltype(&TTF_FontHeight) fontHeight;
    decltype(&TTF_FontAscent) fontAscent;
    decltype(&TTF_SizeUTF8) sizeUTF8;
    decltype(&TTF_RenderUTF8_Blended) renderUTF8Blended;

    // The table, opened on the first call (from the main thread); null with the reason in
    // error when the library or one of its functions is missing, and again on later calls.
    static const FontLibrary* get(std::string& error);
};

}  // namespace eng
