#include "tools/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "app/App.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/pickups/AddPoint.h"
#include "game/pickups/DiagonalMovingTrap.h"
#include "game/pickups/IceFalling.h"
#include "game/pickups/Lightning.h"
#include "game/pickups/Magnet.h"
#include "game/pickups/MovingTrap.h"
#include "game/pickups/PlayerDamager.h"
#include "game/pickups/Shield.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"
#include "game/run/Player.h"

namespace bot {
namespace {

constexpr float kBallRadius = 0.25f;
constexpr float kNetRestY = -4.95f;   // ball centre resting on the catch net
constexpr float kHorizon = 1.4f;
constexpr float kStep = 0.1f;
constexpr float kShaftHalf = 2.5f;    // candidate targets stay inside the walls
constexpr long kFirstTouch = 45;      // let the level-1 prompt show before the first touch

// The input the bot gives the next frame.
class BotInput : public eng::InputBackend {
public:
    eng::InputFrame next;
    void poll(eng::InputFrame& out) override { out = next; }
};

struct Hazard {
    eng::Vec2 pos;
    eng::Vec2 own;       // the hazard's own motion
    float rise = 0.0f;   // plus the scrolling
    eng::Vec2 half;      // box half extents; x = radius for a circle
    bool circle = false;
    bool ice = false;
    // Horizontal patrol between two x (moving traps); bounceLo > bounceHi means none.
    float bounceLo = 1.0f, bounceHi = -1.0f;
};

struct Platform {
    eng::Vec2 pos;
    float gapHalf = 0.0f;
};

struct View {
    bool valid = false;
    eng::Vec2 ball, ballVel;
    float scroll = 0.0f;
    bool moving = false;           // the world scrolls
    bool shield = false, lightning = false, revived = false;
    bool over = false, won = false;
    int score = 0;
    std::vector<Hazard> hazards;
    std::vector<Platform> platforms;
    std::vector<eng::Vec2> pickups;
};

eng::Vec2 shapeHalf(eng::GameObject& o, bool& circle) {
    if (auto* c = o.getComponent<eng::CircleCollider>()) {
        circle = true;
        return {c->radius, c->radius};
    }
    if (auto* b = o.getComponent<eng::BoxCollider>()) {
        circle = false;
        return b->size * 0.5f;
    }
    circle = true;
    return {0.3f, 0.3f};
}

View observe(eng::World& world) {
    View v;
    GameControl* gc = GameControl::instance.get();
    eng::GameObject* ball = world.find("Player/Ball");
    if (!gc || !ball || gc->gameObject().world() != &world) return v;
    v.valid = true;
    v.ball = ball->transform().position().xy();
    if (auto* rb = ball->getComponent<eng::Rigidbody>()) v.ballVel = rb->velocity();
    v.scroll = gc->scrollSpeed;
    v.moving = gc->playerFall && !gc->gameOver;
    v.shield = gc->shieldAbility;
    v.lightning = gc->lightningAbility;
    v.revived = gc->justRevived;
    v.over = gc->gameOver;
    v.won = gc->gameWin;
    v.score = gc->currentScore();
    const float rise = v.moving ? v.scroll : 0.0f;

    for (PlayerDamager* d : world.findAll<PlayerDamager>()) {
        eng::GameObject& o = d->gameObject();
        Hazard h;
        h.pos = o.transform().position().xy();
        h.half = shapeHalf(o, h.circle);
        h.rise = rise;
        if (auto* m = o.getComponent<MovingTrap>(); m && m->movingTrap) {
            h.own.x = m->movingRight ? m->speedX : -m->speedX;
            h.bounceLo = m->leftScreenBoundary;
            h.bounceHi = m->rightScreenBoundary;
        }
        if (auto* m = o.getComponent<DiagonalMovingTrap>()) {
            const float dir = m->movingRight ? 1.0f : -1.0f;
            if (m->diagonalMovingTrapRightTop) h.own += eng::Vec2{dir, dir} * m->speedXY;
            if (m->diagonalMovingTrapRightBottom) h.own += eng::Vec2{dir, -dir} * m->speedXY;
            h.bounceLo = m->leftScreenBoundary;
            h.bounceHi = m->rightScreenBoundary;
        }
        v.hazards.push_back(h);
    }
    for (IceFalling* ice : world.findAll<IceFalling>()) {
        eng::GameObject& o = ice->gameObject();
        Hazard h;
        h.ice = true;
        h.pos = o.transform().position().xy();
        h.half = shapeHalf(o, h.circle);
        if (auto* rb = o.getComponent<eng::Rigidbody>()) h.own = rb->velocity();
        v.hazards.push_back(h);
    }
    for (Ground* g : world.findAll<Ground>()) {
        eng::GameObject& o = g->gameObject();
        Platform p;
        p.pos = o.transform().position().xy();
        if (auto* b = o.getComponent<eng::BoxCollider>()) p.gapHalf = b->size.x * 0.5f + 0.05f;
        v.platforms.push_back(p);
    }
    auto addPickups = [&](auto list) {
        for (auto* c : list) v.pickups.push_back(c->gameObject().transform().position().xy());
    };
    addPickups(world.findAll<AddPoint>());
    addPickups(world.findAll<Magnet>());
    addPickups(world.findAll<Lightning>());
    addPickups(world.findAll<Shield>());
    return v;
}

eng::Vec2 hazardAt(const Hazard& h, float t) {
    if (!(h.bounceLo < h.bounceHi) || h.own.x == 0.0f) return h.pos + (h.own + eng::Vec2{0.0f, h.rise}) * t;
    // Patrolling traps turn at their bounds, and the diagonal part of the motion turns with them.
    eng::Vec2 p = h.pos;
    eng::Vec2 own = h.own;
    const float dt = 0.05f;
    for (float s = 0.0f; s < t - 1e-4f; s += dt) {
        const float step = std::min(dt, t - s);
        if (p.x >= h.bounceHi && own.x > 0.0f) own = -own;
        if (p.x <= h.bounceLo && own.x < 0.0f) own = -own;
        p += (own + eng::Vec2{0.0f, h.rise}) * step;
    }
    return p;
}

float clearance(eng::Vec2 ball, const Hazard& h, eng::Vec2 at) {
    if (h.circle) return (ball - at).length() - kBallRadius - h.half.x;
    const float dx = std::max(0.0f, std::fabs(ball.x - at.x) - h.half.x);
    const float dy = std::max(0.0f, std::fabs(ball.y - at.y) - h.half.y);
    return std::sqrt(dx * dx + dy * dy) - kBallRadius;
}

struct Tuning {
    float margin = 0.3f;
    float bias = 0.0f;          // added to the wanted x
    float centrePull = 0.5f;    // on the net with nothing to chase: how far to drift to the middle
};

// Where the ball stands: the platform under it (index), the net (-1) or in the air (-2).
int supportOf(const View& v) {
    for (size_t i = 0; i < v.platforms.size(); ++i) {
        const Platform& p = v.platforms[i];
        const float above = v.ball.y - p.pos.y;
        if (above > 0.3f && above < 0.75f && std::fabs(v.ball.x - p.pos.x) > p.gapHalf - 0.2f) {
            return static_cast<int>(i);
        }
    }
    if (v.ball.y < kNetRestY + 0.5f) return -1;
    return -2;
}

float decide(const View& v, const Tuning& tune) {
    const int support = supportOf(v);
    const float rise = v.moving ? v.scroll : 0.0f;

    // What the ball would like to do, hazards aside.
    float want = v.ball.x * (1.0f - tune.centrePull);
    const Platform* under = support >= 0 ? &v.platforms[static_cast<size_t>(support)] : nullptr;
    if (under) {
        want = under->pos.x;
    } else {
        float soonest = 1e9f;
        for (eng::Vec2 p : v.pickups) {
            const float gapY = v.ball.y - p.y;
            if (gapY < -0.4f || rise <= 0.0f) continue;
            const float eta = gapY / rise;
            if (eta < 3.0f && eta < soonest) {
                soonest = eta;
                want = p.x;
            }
        }
    }
    want = std::clamp(want + tune.bias, -kShaftHalf, kShaftHalf);

    float bestX = v.ball.x;
    float bestCost = 1e30f;
    for (float cx = -kShaftHalf; cx <= kShaftHalf + 1e-3f; cx += 0.1f) {
        float danger = 0.0f;
        bool dropping = false;
        float dropStart = 0.0f;
        for (float t = 0.0f; t <= kHorizon; t += kStep) {
            eng::Vec2 b;
            b.x = cx + (v.ball.x - cx) * std::exp(-3.5f * t);
            b.y = v.ball.y;
            if (under) {
                b.y += rise * t;
                if (!dropping && std::fabs(b.x - under->pos.x) < under->gapHalf - kBallRadius) {
                    dropping = true;
                    dropStart = t;
                }
                if (dropping) {
                    const float ft = t - dropStart;
                    b.y = std::max(kNetRestY, v.ball.y + rise * dropStart - 4.9f * ft * ft);
                }
            } else if (support == -2) {
                b.y = std::max(kNetRestY, v.ball.y + v.ballVel.y * t - 4.9f * t * t);
            }
            const float weight = 2.0f - t / kHorizon;
            for (const Hazard& h : v.hazards) {
                if (!h.ice && (v.shield || v.revived || v.lightning)) continue;
                if (h.ice && v.lightning) continue;
                const float c = clearance(b, h, hazardAt(h, t));
                if (c < tune.margin) danger += (tune.margin - c + 0.05f) * weight;
            }
        }
        const float cost = danger * 1000.0f + std::fabs(cx - want) + 0.2f * std::fabs(cx - v.ball.x);
        if (cost < bestCost) {
            bestCost = cost;
            bestX = cx;
        }
    }
    return bestX;
}

struct Attempt {
    bool won = false, died = false;
    long frames = 0;
    int score = 0;
    std::vector<eng::InputFrame> inputs;
};

std::unique_ptr<app::App> startApp(int scene, const std::string& dataDir, const std::string& inputScript,
                                   const std::string& screenshot, std::string& error) {
    std::error_code ec;
    std::filesystem::remove(dataDir + "/progress.db", ec);
    std::filesystem::remove(dataDir + "/settings.db", ec);
    app::Options o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = dataDir;
    o.inputScript = inputScript;
    o.screenshotFile = screenshot;
    if (inputScript.empty()) o.frames = 1L << 40;
    auto a = std::make_unique<app::App>(o);
    if (!a->start(error)) return nullptr;
    return a;
}

Attempt runAttempt(const BotOptions& opt, const std::vector<eng::InputFrame>& prefix, uint32_t seed,
                   float spread, bool shots, std::string& error) {
    Attempt result;
    const std::string shot = shots ? opt.screenshotDir + "/bot.png" : std::string();
    auto a = startApp(opt.scene, opt.dataDir, "", shot, error);
    if (!a) return result;
    BotInput input;
    a->engine().input().setBackend(&input);
    eng::World& world = a->engine().world();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Tuning tune;
    for (long frame = 0; frame < opt.maxFrames; ++frame) {
        const View v = observe(world);
        if (!v.valid) {
            error = "the scene has no run controller or no Player/Ball";
            return result;
        }
        if (v.won) {
            result.won = true;
            break;
        }
        if (v.over) {
            result.died = true;
            break;
        }
        if (frame % 60 == 0) {
            tune.bias = spread * unit(rng);
            tune.margin = 0.3f + 0.15f * std::fabs(unit(rng)) * (spread > 0.0f ? 1.0f : 0.0f);
        }
        eng::InputFrame in;
        if (static_cast<size_t>(frame) < prefix.size()) {
            in = prefix[static_cast<size_t>(frame)];
        } else if (frame >= kFirstTouch) {
            const float x = decide(v, tune);
            eng::Camera* cam = eng::Camera::main(world);
            in.touches = 1;
            in.pointer = cam ? cam->worldToScreen(eng::Vec3{x, v.ball.y, 0.0f}).xy() : eng::Vec2{};
        }
        input.next = in;
        result.inputs.push_back(in);
        a->step();
        if (shots && opt.screenshotEvery > 0 && frame % opt.screenshotEvery == 0) {
            a->engine().render();
            std::string e;
            char name[64];
            std::snprintf(name, sizeof(name), "/level%d_%05ld.png", opt.scene, frame);
            a->engine().saveScreenshot(opt.screenshotDir + name, e);
        }
    }
    result.frames = static_cast<long>(result.inputs.size());
    if (GameControl* gc = GameControl::instance.get()) result.score = gc->currentScore();
    a->engine().input().setBackend(nullptr);
    return result;
}

eng::InputScript toScript(const std::vector<eng::InputFrame>& inputs, long endFrame) {
    eng::InputScript s;
    s.screenSize = {540.0f, 960.0f};
    eng::InputFrame last;
    bool first = true;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (first || !(inputs[i] == last)) {
            s.records.push_back({static_cast<int64_t>(i), inputs[i]});
            last = inputs[i];
            first = false;
        }
    }
    // Let go at the win, so the replay ends on the win screen instead of starting the next level.
    eng::InputFrame released;
    released.pointer = last.pointer;
    s.records.push_back({static_cast<int64_t>(inputs.size()), released});
    s.endFrame = endFrame;
    return s;
}

}  // namespace

BotResult playLevel(const BotOptions& opt) {
    BotResult r;
    std::vector<eng::InputFrame> prefix;
    long lastDeath = -1;
    int sameSpot = 0;
    for (int attempt = 0; attempt < opt.maxAttempts; ++attempt) {
        r.attempts = attempt + 1;
        const float spread = attempt == 0 ? 0.0f : std::min(1.6f, 0.4f + 0.2f * static_cast<float>(sameSpot));
        std::string error;
        Attempt a = runAttempt(opt, prefix, 1000u + static_cast<uint32_t>(attempt), spread, false, error);
        if (!error.empty()) {
            r.failure = error;
            return r;
        }
        if (a.won) {
            r.won = true;
            r.winFrame = a.frames;
            r.score = a.score;
            r.script = toScript(a.inputs, a.frames + 20);
            if (!opt.screenshotDir.empty()) runAttempt(opt, a.inputs, 0, 0.0f, true, error);
            break;
        }
        if (!a.died) {
            r.failure = "no win within " + std::to_string(opt.maxFrames) + " frames";
            return r;
        }
        ++r.deaths;
        // Rewind further each time the same stretch kills the ball again.
        sameSpot = (lastDeath >= 0 && std::labs(a.frames - lastDeath) < 240) ? sameSpot + 1 : 0;
        lastDeath = a.frames;
        const long rewind = 45L * (1L << std::min(sameSpot, 5));
        const long keep = std::max(0L, a.frames - rewind);
        prefix.assign(a.inputs.begin(), a.inputs.begin() + std::min<long>(keep, static_cast<long>(a.inputs.size())));
        if (opt.verbose) {
            std::fprintf(stderr, "ds_bot: level %d attempt %d died at frame %ld; replaying %ld frames\n", opt.scene,
                         attempt + 1, a.frames, keep);
        }
    }
    if (!r.won) {
        if (r.failure.empty()) r.failure = "no win after " + std::to_string(opt.maxAttempts) + " attempts";
        return r;
    }
    std::string error;
    r.verified = replayWins(opt.scene, r.script, opt.dataDir, error);
    if (!r.verified) r.failure = "the found script did not win on replay: " + error;
    return r;
}

bool replayWins(int scene, const eng::InputScript& script, const std::string& dataDir, std::string& error) {
    const std::string path = dataDir + "/replay_input.txt";
    if (!script.save(path, error)) return false;
    auto a = startApp(scene, dataDir, path, "", error);
    if (!a) return false;
    a->run();
    const auto report = nlohmann::json::parse(a->reportJson(), nullptr, false);
    if (report.is_discarded()) {
        error = "unreadable report";
        return false;
    }
    const bool won = report.value("gameWin", false) && report.value("sceneIndex", -1) == scene;
    if (!won) error = "report: " + report.dump();
    return won;
}

}  // namespace bot
