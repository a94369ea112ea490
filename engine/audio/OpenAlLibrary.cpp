#define DS_OPENAL_LIBRARY_ITSELF 1
#include "engine/audio/OpenAlLibrary.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace eng {

const OpenAlLibrary* OpenAlLibrary::opened_ = nullptr;

namespace {

#if !defined(__EMSCRIPTEN__)
// The soname Debian's libopenal1 ships (the package depends on it by name).
constexpr const char* kSoname = "libopenal.so.1";

OpenAlLibrary open(std::string& error) {
    OpenAlLibrary t{};
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = std::string("cannot open ") + kSoname + (why ? std::string(": ") + why : std::string());
        return t;
    }
    std::string missing;
#define DS_OPENAL_FIND(name)                                       \
    t.name = reinterpret_cast<decltype(t.name)>(dlsym(lib, #name)); \
    if (!t.name && missing.empty()) missing = #name;
    DS_OPENAL_CALLS(DS_OPENAL_FIND)
#undef DS_OPENAL_FIND
    if (!missing.empty()) {
        error = std::string(kSoname) + " has no " + missing;
        return OpenAlLibrary{};
    }
    // Kept open for the rest of the process, as devices and buffers may outlive a backend.
    return t;
}
#else
OpenAlLibrary open(std::string&) {
    OpenAlLibrary t{};
#define DS_OPENAL_TAKE(name) t.name = &::name;
    DS_OPENAL_CALLS(DS_OPENAL_TAKE)
#undef DS_OPENAL_TAKE
    return t;
}
#endif

}  // namespace

const OpenAlLibrary* OpenAlLibrary::get(std::string& error) {
    static std::string why;
    static const OpenAlLibrary library = open(why);
    if (!library.alcOpenDevice) {
        error = why;
        return nullptr;
    }
    opened_ = &library;
    return opened_;
}

}  // namespace eng
