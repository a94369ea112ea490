// ds_level_probe --levels A[-B] [--seeds C[-D]] [--assets DIR] [--trace]
//
// Plays each level headless with the built-in bot, once per seed, up to its first death, and prints
// one JSON line per run: won (in one pass), the seconds from the start, and for a death the
// hazard that killed the ball (its name and position relative to the ball) and the power-ups
// running. --trace adds the ball's path over the two seconds before a death, with the nearest
// falling ice; --assets plays the levels of another asset folder (a trial layout). Level
// designers use it to see which stretch of a level is unfair.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/pickups/IceFalling.h"
#include "game/pickups/PlayerDamager.h"
#include "game/run/GameControl.h"

namespace {

int usage() {
    std::fputs("usage: ds_level_probe --levels A[-B] [--seeds C[-D]] [--assets DIR] [--trace]\n",
               stderr);
    return 2;
}

bool readRange(const char* text, int& lo, int& hi) {
    char* end = nullptr;
    lo = static_cast<int>(std::strtol(text, &end, 10));
    if (end == text) return false;
    hi = lo;
    if (*end == '-') {
        const char* rest = end + 1;
        hi = static_cast<int>(std::strtol(rest, &end, 10));
        if (end == rest) return false;
    }
    return *end == '\0' && lo <= hi;
}

struct Killer {
    std::string name = "?";
    float dx = 0.0f, dy = 0.0f, dist = 1e9f;
};

template <class T>
void nearest(eng::World& w, eng::Vec3 ball, Killer& k) {
    for (T* c : w.findAll<T>()) {
        const eng::Vec3 p = c->sceneObject().transform().position();
        const float d = std::hypot(p.x - ball.x, p.y - ball.y);
        if (d < k.dist) k = {c->sceneObject().name, p.x - ball.x, p.y - ball.y, d};
    }
}

// One frame of the ball's path and the nearest falling ice, kept for --trace.
struct Sample {
    long frame;
    eng::Vec3 ball, ice;
    bool hasIce;
};

constexpr long kMaxFrames = 60L * 200;  // a level not over by then has timed out

int playOne(int level, int seed, const std::string& dataDir, const std::string& assets,
            bool trace) {
    app::Options o;
    o.headless = true;
    o.scene = level;
    o.seed = static_cast<unsigned long long>(seed);
    o.dataDir = dataDir;
    o.assetDir = assets;
    o.bot = true;  // the game's own bot, set up exactly as `dropshaft --headless --bot` does
    app::App a(o);
    std::string error;
    if (!a.start(error)) {
        std::printf("{\"level\": %d, \"seed\": %d, \"error\": \"%s\"}\n", level, seed,
                    error.c_str());
        return 1;
    }
    long frame = 0;
    long dropFrame = -1;
    std::vector<Sample> samples;
    for (; frame < kMaxFrames; ++frame) {
        a.step();
        GameControl* gc = GameControl::instance.get();
        if (!gc) continue;
        if (dropFrame < 0 && gc->playerFall) dropFrame = frame;
        if (trace && gc->player) {
            Sample smp{frame, gc->player->transform().position(), {}, false};
            float best = 6.0f;
            for (IceFalling* ice : a.engine().world().findAll<IceFalling>()) {
                const eng::Vec3 p = ice->sceneObject().transform().position();
                const float d = std::hypot(p.x - smp.ball.x, p.y - smp.ball.y);
                if (d < best) {
                    best = d;
                    smp.ice = p;
                    smp.hasIce = true;
                }
            }
            samples.push_back(smp);
        }
        if (gc->gameWin) {
            std::printf(
                "{\"level\": %d, \"seed\": %d, \"won\": true, \"secs\": %.1f, \"fromDrop\": "
                "%.1f}\n",
                level, seed, frame / 60.0, (frame - dropFrame) / 60.0);
            return 0;
        }
        if (gc->gameOver) {
            eng::World& w = a.engine().world();
            const eng::Vec3 ball = gc->player ? gc->player->transform().position() : eng::Vec3{};
            Killer k;
            nearest<PlayerDamager>(w, ball, k);
            nearest<IceFalling>(w, ball, k);
            std::printf(
                "{\"level\": %d, \"seed\": %d, \"won\": false, \"secs\": %.1f, \"fromDrop\": %.1f, "
                "\"killer\": \"%s\", \"dx\": %.2f, \"dy\": %.2f, \"ballX\": %.2f, \"shield\": %d, "
                "\"lightning\": %d}\n",
                level, seed, frame / 60.0, (frame - dropFrame) / 60.0, k.name.c_str(), k.dx, k.dy,
                ball.x, gc->shieldAbility ? 1 : 0, gc->lightningAbility ? 1 : 0);
            const size_t from = samples.size() > 120 ? samples.size() - 120 : 0;
            for (size_t i = from; i < samples.size(); i += 6) {
                const Sample& t = samples[i];
                std::printf("  frame %ld ball (%.2f, %.2f)", t.frame, t.ball.x, t.ball.y);
                if (t.hasIce) std::printf(" ice (%.2f, %.2f)", t.ice.x, t.ice.y);
                std::printf("\n");
            }
            return 1;
        }
    }
    std::printf("{\"level\": %d, \"seed\": %d, \"won\": false, \"timeout\": true}\n", level, seed);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int l0 = 0, l1 = -1, s0 = 1, s1 = 1;
    bool trace = false;
    std::string assets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--levels" && i + 1 < argc && readRange(argv[i + 1], l0, l1)) {
            ++i;
        } else if (arg == "--seeds" && i + 1 < argc && readRange(argv[i + 1], s0, s1)) {
            ++i;
        } else if (arg == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (arg == "--trace") {
            trace = true;
        } else {
            return usage();
        }
    }
    if (l1 < l0) {
        return usage();
    }
    std::error_code ec;
    const auto dir =
        std::filesystem::temp_directory_path(ec) / ("ds_level_probe_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    int failed = 0;
    for (int level = l0; level <= l1; ++level) {
        for (int seed = s0; seed <= s1; ++seed) {
            failed += playOne(level, seed, dir.string(), assets, trace);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir, ec);
    return failed == 0 ? 0 : 1;
}
