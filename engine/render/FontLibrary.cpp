/*
 * Fills a table of SDL_ttf functions once per process and hands out a pointer to it. On the
 * desktop the entries are looked up in a library opened at run time; in the web build they are the
 * linked functions themselves. The table is all or nothing: a failed lookup clears it, so testing
 * a single entry tells whether the rest can be called.
 */
#include "engine/render/FontLibrary.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace eng {

namespace {

#if !defined(__EMSCRIPTEN__)
// The soname Debian's libsdl2-ttf-2.0-0 ships (the package depends on it by name).
constexpr const char* kSoname = "libSDL2_ttf-2.0.so.0";

// Keeps the first missing name only, so later failures do not overwrite the one that is reported.
template <typename Fn>
bool find(void* lib, const char* name, Fn& out, std::string& missing) {
    out = reinterpret_cast<Fn>(dlsym(lib, name));
    if (!out && missing.empty()) missing = name;
    return out != nullptr;
}

FontLibrary open(std::string& error) {
    FontLibrary f{};
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be returned, instead of at
    // a later call.
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = std::string("cannot open ") + kSoname + (why ? std::string(": ") + why : std::string());
        return f;
    }
    std::string missing;
    bool ok = find(lib, "TTF_Init", f.init, missing);
    // The lookup stands before "&& ok" so that it runs even after an earlier one has failed.
    ok = find(lib, "TTF_Quit", f.quit, missing) && ok;
    ok = find(lib, "TTF_OpenFont", f.openFont, missing) && ok;
    ok = find(lib, "TTF_CloseFont", f.closeFont, missing) && ok;
    ok = find(lib, "TTF_SetFontHinting", f.setFontHinting, missing) && ok;
    ok = find(lib, "TTF_FontLineSkip", f.fontLineSkip, missing) && ok;
    ok = find(lib, "TTF_FontHeight", f.fontHeight, missing) && ok;
    ok = find(lib, "TTF_FontAscent", f.fontAscent, missing) && ok;
    ok = find(lib, "TTF_SizeUTF8", f.sizeUTF8, missing) && ok;
    ok = find(lib, "TTF_RenderUTF8_Blended", f.renderUTF8Blended, missing) && ok;
    if (!ok) {
        error = std::string(kSoname) + " has no " + missing;
        f = FontLibrary{};
    }
    // Kept open for the rest of the process: fonts and surfaces made by it may outlive a renderer.
    return f;
}
#else
FontLibrary open(std::string&) {
    // Filled by position, so the order must match the struct. The line skip, height and ascent
    // functions share a signature, and the compiler would not notice them swapped.
    return FontLibrary{&TTF_Init, &TTF_Quit, &TTF_OpenFont, &TTF_CloseFont, &TTF_SetFontHinting, &TTF_FontLineSkip,
                       &TTF_FontHeight, &TTF_FontAscent, &TTF_SizeUTF8, &TTF_RenderUTF8_Blended};
}
#endif

}  // namespace

// Both statics are set up on the first call, the reason before the table because opening writes
// into it. A failure is therefore remembered: later calls return the same reason without trying
// the library again.
const FontLibrary* FontLibrary::get(std::string& error) {
    static std::string why;
    static const FontLibrary library = open(why);
    if (!library.init) {
        error = why;
        return nullptr;
    }
    return &library;
}

}  // namespace eng
