// ds_level_probe --levels A[-B] [--seeds C[-D]]
//
// Plays each level headless with the built-in bot, once per seed, without revives, and prints
// one JSON line per run: won (in one pass), the seconds from the start, and for a death the
// hazard that killed the ball (its name and position relative to the ball) and the power-ups
// running. Level designers use it to see which stretch of a level is unfair.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/App.h"
#include "app/Options.h"
#include "app/bot/BotPilot.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/pickups/IceFalling.h"
#include "game/pickups/PlayerDamager.h"
#include "game/run/GameControl.h"

namespace {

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

int playOne(int level, int seed, const std::string& dataDir) {
    app::Options o;
    o.headless = true;
    o.scene = level;
    o.seed = static_cast<unsigned long long>(seed);
    o.frames = 60L * 200;
    o.dataDir = dataDir;
    app::App a(o);
    std::string error;
    if (!a.start(error)) {
        std::printf("{\"level\": %d, \"seed\": %d, \"error\": \"%s\"}\n", level, seed, error.c_str());
        return 1;
    }
    app::BotPilot::Options pilot;
    pilot.useRevive = pilot.moveOn = pilot.retry = false;
    app::BotInputBackend bot(a.engine().world(), pilot);
    a.engine().input().setBackend(&bot);
    long frame = 0;
    long dropFrame = -1;
    for (; frame < *o.frames; ++frame) {
        a.step();
        GameControl* gc = GameControl::instance.get();
        if (!gc) continue;
        if (dropFrame < 0 && gc->playerFall) dropFrame = frame;
        if (gc->gameWin) {
            std::printf("{\"level\": %d, \"seed\": %d, \"won\": true, \"secs\": %.1f, \"fromDrop\": %.1f}\n", level,
                        seed, frame / 60.0, (frame - dropFrame) / 60.0);
            a.engine().input().setBackend(nullptr);
            return 0;
        }
        if (gc->gameOver) {
            eng::World& w = a.engine().world();
            const eng::Vec3 ball = gc->player ? gc->player->transform().position() : eng::Vec3{};
            Killer k;
            nearest<PlayerDamager>(w, ball, k);
            nearest<IceFalling>(w, ball, k);
            std::printf("{\"level\": %d, \"seed\": %d, \"won\": false, \"secs\": %.1f, \"fromDrop\": %.1f, "
                        "\"killer\": \"%s\", \"dx\": %.2f, \"dy\": %.2f, \"ballX\": %.2f, \"shield\": %d, "
                        "\"lightning\": %d}\n",
                        level, seed, frame / 60.0, (frame - dropFrame) / 60.0, k.name.c_str(), k.dx, k.dy, ball.x,
                        gc->shieldAbility ? 1 : 0, gc->lightningAbility ? 1 : 0);
            a.engine().input().setBackend(nullptr);
            return 1;
        }
    }
    std::printf("{\"level\": %d, \"seed\": %d, \"won\": false, \"timeout\": true}\n", level, seed);
    a.engine().input().setBackend(nullptr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int l0 = 0, l1 = -1, s0 = 1, s1 = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--levels" && i + 1 < argc && readRange(argv[i + 1], l0, l1)) {
            ++i;
        } else if (arg == "--seeds" && i + 1 < argc && readRange(argv[i + 1], s0, s1)) {
            ++i;
        } else {
            std::fprintf(stderr, "usage: ds_level_probe --levels A[-B] [--seeds C[-D]]\n");
            return 2;
        }
    }
    if (l1 < l0) {
        std::fprintf(stderr, "usage: ds_level_probe --levels A[-B] [--seeds C[-D]]\n");
        return 2;
    }
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec) / ("ds_level_probe_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    int failed = 0;
    for (int level = l0; level <= l1; ++level) {
        for (int seed = s0; seed <= s1; ++seed) {
            failed += playOne(level, seed, dir.string());
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir, ec);
    return failed == 0 ? 0 : 1;
}
