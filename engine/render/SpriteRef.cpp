#include "engine/render/SpriteRef.h"
#include "engine/core/PlainFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "engine/scene/AssetRoot.h"
#include <unordered_map>

namespace eng {

namespace {

// The value of attribute `name` inside the first <svg ...> tag, or empty.
std::string svgAttribute(const std::string& tag, const std::string& name) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string::npos) {
        const bool boundary = pos == 0 || std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t eq = pos + name.size();
        while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
        if (boundary && eq < tag.size() && tag[eq] == '=') {
            size_t q = eq + 1;
            while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
            if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                const size_t end = tag.find(tag[q], q + 1);
                if (end != std::string::npos) return tag.substr(q + 1, end - q - 1);
            }
        }
        pos += name.size();
    }
    return {};
}

// A length like "128", "128px" or "12.5"; percentages and other units are not sizes we can use.
bool parseLength(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str()) return false;
    const std::string unit(end);
    if (!unit.empty() && unit != "px") return false;
    out = v;
    return v > 0.0f && v <= 16384.0f;  // also refuses "1e39" (infinite as a float)
}

// Reads the next number of a viewBox from `p` on, after any white space, as a C++ stream reads a
// float: an optional sign, digits with an optional point, an optional exponent; no "inf", "nan"
// or hex. False if there is none, or it is out of a float's range.
bool nextViewBoxNumber(const char*& p, float& out) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* const start = p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    const char* const digitsFrom = q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    if (*q == '.') ++q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    if (q == digitsFrom || (q == digitsFrom + 1 && *digitsFrom == '.')) return false;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (!std::isdigit(static_cast<unsigned char>(*e))) return false;  // a stream refuses "1e"
        while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
        q = e;
    }
    const std::string number(start, q);
    char* end = nullptr;
    const float v = std::strtof(number.c_str(), &end);
    if (end != number.c_str() + number.size() || std::isinf(v)) return false;
    out = v;
    p = q;
    return true;
}

// The size a viewBox "x y width height" (commas allowed between) gives, if both are above zero.
bool viewBoxSize(std::string vb, Vec2& size) {
    std::replace(vb.begin(), vb.end(), ',', ' ');
    const char* p = vb.c_str();
    float v[4] = {};
    for (float& f : v) {
        if (!nextViewBoxNumber(p, f)) return false;
    }
    if (!(v[2] > 0 && v[3] > 0)) return false;
    size = {v[2], v[3]};
    return true;
}

bool svgSize(const std::string& path, Vec2& size, std::string& error) {
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        error = "'" + path + "' " + problem;
        return false;
    }
    // Plain stdio: a stream would bring in the locale and stream code for one read of 8 kB.
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::string head(8192, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
    const size_t start = head.find("<svg");
    const size_t end = start == std::string::npos ? std::string::npos : head.find('>', start);
    if (end == std::string::npos) {
        error = "'" + path + "' is not an SVG image (no <svg> element)";
        return false;
    }
    const std::string tag = head.substr(start + 4, end - start - 4);
    // The viewBox is the design size; width/height only say how big a viewer should show it.
    const std::string viewBox = svgAttribute(tag, "viewBox");
    if (!viewBox.empty() && viewBoxSize(viewBox, size)) return true;
    float w = 0, h = 0;
    if (parseLength(svgAttribute(tag, "width"), w) && parseLength(svgAttribute(tag, "height"), h)) {
        size = {w, h};
        return true;
    }
    error = "'" + path + "' has no usable viewBox or width/height";
    return false;
}

bool bitmapSize(const std::string& path, Vec2& size, std::string& error) {
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        error = "'" + path + "' " + problem;
        return false;
    }
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        error = "cannot read image '" + path + "': " + IMG_GetError();
        return false;
    }
    size = {static_cast<float>(s->w), static_cast<float>(s->h)};
    SDL_FreeSurface(s);
    return true;
}

bool isSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Natural sizes of the images read so far, by path, with the file's size and time when read:
// objects built from templates at run time (a coin's burst) need not open the file each time.
struct KnownSize {
    Vec2 size;
    int64_t writtenSec = 0;
    int64_t writtenNsec = 0;
    int64_t bytes = 0;
    uint64_t seenInScope = 0;  // the SameFilesScope it was last looked up in, or 0
};

struct KnownSizes {
    std::mutex mutex;
    std::unordered_map<std::string, KnownSize> byPath;
    uint64_t scopes = 0;
    uint64_t activeScope = 0;  // 0: none
};
KnownSizes& knownSizes() {
    static KnownSizes k;
    return k;
}

bool cachedSize(const std::string& path, Vec2& size, std::string& error) {
    KnownSizes& ks = knownSizes();
    std::mutex& knownMutex = ks.mutex;
    auto& known = ks.byPath;
    const uint64_t& activeScope = ks.activeScope;
    {
        std::lock_guard<std::mutex> lock(knownMutex);
        auto it = known.find(path);
        if (activeScope != 0 && it != known.end() && it->second.seenInScope == activeScope) {
            size = it->second.size;
            return true;
        }
    }
    struct stat st {};
    const bool statted = ::stat(path.c_str(), &st) == 0;
    const KnownSize now{{}, static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
                        static_cast<int64_t>(st.st_size)};
    if (statted) {
        std::lock_guard<std::mutex> lock(knownMutex);
        auto it = known.find(path);
        if (it != known.end() && it->second.writtenSec == now.writtenSec &&
            it->second.writtenNsec == now.writtenNsec && it->second.bytes == now.bytes) {
            it->second.seenInScope = activeScope;
            size = it->second.size;
            return true;
        }
    }
    const bool ok = isSvg(path) ? svgSize(path, size, error) : bitmapSize(path, size, error);
    if (ok && statted) {
        std::lock_guard<std::mutex> lock(knownMutex);
        KnownSize& k = known[path];
        k = now;
        k.size = size;
        k.seenInScope = activeScope;
    }
    return ok;
}

}  // namespace

SpriteRef::SameFilesScope::SameFilesScope() {
    KnownSizes& ks = knownSizes();
    std::lock_guard<std::mutex> lock(ks.mutex);
    ks.activeScope = ++ks.scopes;
}

SpriteRef::SameFilesScope::~SameFilesScope() {
    KnownSizes& ks = knownSizes();
    std::lock_guard<std::mutex> lock(ks.mutex);
    ks.activeScope = 0;
}

SpriteRef SpriteRef::fromFile(const std::string& absolutePath, std::string* error) {
    SpriteRef ref;
    std::string err;
    Vec2 size;
    const bool ok = cachedSize(absolutePath, size, err);
    if (!ok) {
        if (error) *error = err;
        return ref;
    }
    ref.path = absolutePath;
    ref.naturalSize = size;
    return ref;
}

SpriteRef SpriteRef::fromAsset(const std::string& relativePath, std::string* error) {
    return fromFile(defaultAssetRoot() + "/" + relativePath, error);
}

}  // namespace eng
