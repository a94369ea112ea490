#include "app/StateHash.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"

namespace app {
namespace {
// FNV-1a over bytes.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void str(const std::string& s) { bytes(s.data(), s.size() + 1); }
    void i64(int64_t v) { bytes(&v, sizeof v); }
    // Positions are compared to a micrometre, so the hash does not hang on the last float bit.
    void f(float v) { i64(static_cast<int64_t>(std::llround(static_cast<double>(v) * 1e6))); }
};
}  // namespace

uint64_t stateHash(const eng::World& world, eng::PrefStore* prefs) {
    Hasher hs;
    hs.i64(world.sceneIndex());
    world.forEachObject([&](eng::SceneObject& o) {
        hs.str(o.name);
        hs.i64(o.activeSelf() ? 1 : 0);
        const eng::Vec3 p = o.transform().position();
        hs.f(p.x);
        hs.f(p.y);
        hs.f(o.transform().rotation());
    });
    if (prefs) {
        for (const auto& [k, v] : prefs->all()) {
            hs.str(k);
            hs.i64(v);
        }
    }
    return hs.h;
}

}  // namespace app
