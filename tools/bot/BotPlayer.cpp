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
#include "engine/ads/LocalAdService.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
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
#include "game/services/SavedProgress.h"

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

eng::Vec2 shapeHalf(eng::SceneObject& o, bool& circle) {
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
    eng::SceneObject* ball = world.find("Player/Ball");
    if (!gc || !ball || gc->sceneObject().world() != &world) return v;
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
        eng::SceneObject& o = d->sceneObject();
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
        eng::SceneObject& o = ice->sceneObject();
        Hazard h;
        h.ice = true;
        h.pos = o.transform().position().xy();
        h.half = shapeHalf(o, h.circle);
        if (auto* rb = o.getComponent<eng::Rigidbody>()) h.own = rb->velocity();
        v.hazards.push_back(h);
    }
    for (Ground* g : world.findAll<Ground>()) {
        eng::SceneObject& o = g->sceneObject();
        Platform p;
        p.pos = o.transform().position().xy();
        if (auto* b = o.getComponent<eng::BoxCollider>()) p.gapHalf = b->size.x * 0.5f + 0.05f;
        v.platforms.push_back(p);
    }
    auto addPickups = [&](auto list) {
        for (auto* c : list) v.pickups.push_back(c->sceneObject().transform().position().xy());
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

// frameLimit: for a bot-driven run (no script) the program's own frame limit, just past the
// bot's, which stops first.
std::unique_ptr<app::App> startApp(int scene, const std::string& dataDir, const std::string& inputScript,
                                   const std::string& screenshot, long frameLimit, std::string& error) {
    std::error_code ec;
    std::filesystem::remove(dataDir + "/progress.db", ec);
    std::filesystem::remove(dataDir + "/settings.db", ec);
    app::Options o;
    o.headless = true;
    o.seed = 1;
    o.scene = scene;
    o.dataDir = dataDir;
    o.inputScript = inputScript;
    o.screenshotFile = screenshot;
    if (inputScript.empty()) o.frames = frameLimit + 1;
    auto a = std::make_unique<app::App>(o);
    if (!a->start(error)) return nullptr;
    return a;
}

Attempt runAttempt(const BotOptions& opt, const std::vector<eng::InputFrame>& prefix, uint32_t seed,
                   float spread, bool shots, std::string& error) {
    Attempt result;
    const std::string shot = shots ? opt.screenshotDir + "/bot.png" : std::string();
    auto a = startApp(opt.scene, opt.dataDir, "", shot, opt.maxFrames, error);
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


// ---------------------------------------------------------------------------------------------
// The die-once story: seek the first hazard, revive by the rewarded video, win, move on.

constexpr long kWaitBeforeTap = 30;     // frames between a screen showing and the tap on it
constexpr long kTapFrames = 3;          // a tap holds the pointer this many frames
constexpr float kSeekRange = 6.0f;      // start steering into a hazard this far below the ball
constexpr long kDeadLimit = 60 * 20;    // the revive must come within this many frames
constexpr long kLeaveLimit = 60 * 20;   // and the next level load within this many
constexpr float kLetGoAboveFinish = 1.5f;  // world units between the ball and the finish
constexpr const char* kReviveButton = "Canvas/DefeatScreen/WatchVideo";

enum class Stage { Seek, Dead, Alive, Won, Leaving, SeekAgain, DeadAgain };

struct StoryAttempt {
    enum class Outcome { Done, SecondDeath, Missed, Error } outcome = Outcome::Error;
    long failFrame = -1;
    long deathFrame = -1, reviveTapFrame = -1, reviveFrame = -1, winFrame = -1;
    long moveOnTapFrame = -1, nextLevelFrame = -1, secondDeathFrame = -1;
    int scoreAtDeath = 0, scoreAtWin = 0, scoreAtSecondDeath = 0;
    std::vector<eng::InputFrame> inputs;
};

// The hazard (not ice) nearest below the ball or level with it, or null.
const Hazard* hazardBelow(const View& v) {
    const Hazard* best = nullptr;
    for (const Hazard& h : v.hazards) {
        if (h.ice || h.pos.y > v.ball.y + 0.3f) continue;
        if (!best || h.pos.y > best->pos.y) best = &h;
    }
    return best;
}

// Steers the ball into a hazard: through the gap of the platform it stands on, then over the
// hazard's x while it falls or rests on the net.
float decideSeek(const View& v, const Tuning& tune, const Hazard& target) {
    const int support = supportOf(v);
    if (support >= 0) return v.platforms[static_cast<size_t>(support)].pos.x;
    const float reach = std::max(0.0f, target.half.x - 0.2f);
    return std::clamp(target.pos.x + std::clamp(tune.bias, -reach, reach), -kShaftHalf, kShaftHalf);
}

eng::Vec2 screenPointAtWorld(eng::World& world, float x, float y) {
    eng::Camera* cam = eng::Camera::main(world);
    return cam ? cam->worldToScreen(eng::Vec3{x, y, 0.0f}).xy() : eng::Vec2{};
}

StoryAttempt runStory(const BotOptions& opt, const std::vector<eng::InputFrame>& prefix, uint32_t seed,
                      float spread, std::string& error) {
    StoryAttempt r;
    const long limit = opt.maxFrames + kDeadLimit + kLeaveLimit + opt.tailFrames;
    auto a = startApp(opt.scene, opt.dataDir, "", "", limit, error);
    if (!a) return r;
    BotInput input;
    a->engine().input().setBackend(&input);
    eng::World& world = a->engine().world();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Tuning tune;
    Stage stage = Stage::Seek;
    eng::InputFrame last;
    eng::Vec2 tapAt;
    auto fail = [&](StoryAttempt::Outcome why, long frame) {
        r.outcome = why;
        r.failFrame = frame;
    };
    for (long frame = 0; frame < limit; ++frame) {
        eng::InputFrame in;
        in.pointer = last.pointer;
        if (stage != Stage::Leaving) {
            const View v = observe(world);
            if (!v.valid) {
                error = "the scene has no run controller or no Player/Ball";
                return r;
            }
            if (frame % 60 == 0) {
                tune.bias = spread * unit(rng);
                tune.margin = 0.3f + 0.15f * std::fabs(unit(rng)) * (spread > 0.0f ? 1.0f : 0.0f);
            }
            if ((stage == Stage::Seek || stage == Stage::SeekAgain) && v.won) {
                fail(StoryAttempt::Outcome::Missed, frame);
                break;
            }
            if (stage == Stage::Seek && v.over) {
                stage = Stage::Dead;
                r.deathFrame = frame;
                r.scoreAtDeath = v.score;
            } else if (stage == Stage::Dead && !v.over) {
                stage = Stage::Alive;
                r.reviveFrame = frame;
            } else if (stage == Stage::Alive && v.over) {
                fail(StoryAttempt::Outcome::SecondDeath, frame);
                break;
            } else if (stage == Stage::Alive && opt.dieTwice && !v.revived) {
                stage = Stage::SeekAgain;
            } else if (stage == Stage::SeekAgain && v.over) {
                stage = Stage::DeadAgain;
                r.secondDeathFrame = frame;
                r.scoreAtSecondDeath = v.score;
            } else if (stage == Stage::Alive && v.won) {
                stage = Stage::Won;
                r.winFrame = frame;
                r.scoreAtWin = v.score;
            }

            if ((stage == Stage::Seek && frame >= kFirstTouch) || stage == Stage::SeekAgain) {
                const Hazard* target = hazardBelow(v);
                if (v.moving && !target) {
                    fail(StoryAttempt::Outcome::Missed, frame);
                    break;
                }
                const bool seeking = target && v.moving && v.ball.y - target->pos.y < kSeekRange;
                const float x = seeking ? decideSeek(v, tune, *target) : decide(v, tune);
                in.touches = 1;
                in.pointer = screenPointAtWorld(world, x, v.ball.y);
            } else if (stage == Stage::Dead) {
                const long since = frame - r.deathFrame;
                if (since == kWaitBeforeTap) {
                    eng::SceneObject* button = world.find(kReviveButton);
                    auto* rect = button ? button->getComponent<eng::RectTransform>() : nullptr;
                    if (!rect || !button->activeInHierarchy()) {
                        error = std::string("the defeat screen shows no ") + kReviveButton;
                        return r;
                    }
                    tapAt = rect->screenRect().center();
                    r.reviveTapFrame = frame;
                }
                if (since >= kWaitBeforeTap) in.pointer = tapAt;
                if (since >= kWaitBeforeTap && since < kWaitBeforeTap + kTapFrames) in.touches = 1;
                if (since == kWaitBeforeTap + kTapFrames + kWaitBeforeTap && !a->engine().ads().isShowing()) {
                    error = "the tap on the revive button did not start a rewarded video";
                    return r;
                }
                if (since > kDeadLimit) {
                    error = "the ball was not revived within " + std::to_string(kDeadLimit) + " frames";
                    return r;
                }
            } else if (stage == Stage::Alive) {
                // A finger still down when the ball lands would move on at once, before the win
                // screen's tap: let go as the finish platform comes up under the ball.
                GameControl* gc = GameControl::instance.get();
                eng::SceneObject* finish = gc ? gc->finishGround.get() : nullptr;
                const bool landing = finish && v.ball.y - finish->transform().position().y < kLetGoAboveFinish;
                in.touches = landing ? 0 : 1;
                if (!landing) in.pointer = screenPointAtWorld(world, decide(v, tune), v.ball.y);
            } else if (stage == Stage::Won) {
                const long since = frame - r.winFrame;
                if (since == kWaitBeforeTap) {
                    r.moveOnTapFrame = frame;
                    in.pointer = {static_cast<float>(a->engine().screen().width) * 0.5f,
                                  static_cast<float>(a->engine().screen().height) * 0.5f};
                }
                if (since >= kWaitBeforeTap && since < kWaitBeforeTap + kTapFrames) in.touches = 1;
                if (since >= kWaitBeforeTap + kTapFrames) stage = Stage::Leaving;
            } else if (stage == Stage::DeadAgain && frame - r.secondDeathFrame >= opt.tailFrames) {
                r.outcome = StoryAttempt::Outcome::Done;
                break;
            }
        }
        if (stage == Stage::Leaving) {
            if (r.nextLevelFrame < 0 && world.sceneIndex() == opt.scene + 1) r.nextLevelFrame = frame;
            if (r.nextLevelFrame >= 0 && frame - r.nextLevelFrame >= opt.tailFrames) {
                r.outcome = StoryAttempt::Outcome::Done;
                break;
            }
            if (r.nextLevelFrame < 0 && frame - r.moveOnTapFrame > kLeaveLimit) {
                error = "the next level did not load after the tap on the win screen";
                return r;
            }
        }
        if ((stage == Stage::Seek || stage == Stage::SeekAgain) && frame >= opt.maxFrames) {
            fail(StoryAttempt::Outcome::Missed, frame);
            break;
        }
        if (stage == Stage::Alive && frame - r.reviveFrame >= opt.maxFrames) {
            error = "no win within " + std::to_string(opt.maxFrames) + " frames of the revive";
            return r;
        }
        if (static_cast<size_t>(frame) < prefix.size()) in = prefix[static_cast<size_t>(frame)];
        input.next = in;
        last = in;
        r.inputs.push_back(in);
        a->step();
    }
    if (r.outcome == StoryAttempt::Outcome::Error && error.empty()) error = "the story did not finish in time";
    a->engine().input().setBackend(nullptr);
    return r;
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

BotResult playDieOnceThenWin(const BotOptions& opt) {
    BotResult r;
    std::vector<eng::InputFrame> prefix;
    long lastFail = -1;
    int sameSpot = 0;
    StoryAttempt found;
    for (int attempt = 0; attempt < opt.maxAttempts; ++attempt) {
        r.attempts = attempt + 1;
        const float spread = attempt == 0 ? 0.0f : std::min(1.6f, 0.4f + 0.2f * static_cast<float>(sameSpot));
        std::string error;
        StoryAttempt a = runStory(opt, prefix, 2000u + static_cast<uint32_t>(attempt), spread, error);
        if (!error.empty()) {
            r.failure = error;
            return r;
        }
        if (a.outcome == StoryAttempt::Outcome::Done) {
            found = std::move(a);
            r.won = true;
            break;
        }
        if (a.outcome == StoryAttempt::Outcome::SecondDeath) ++r.deaths;
        sameSpot = (lastFail >= 0 && std::labs(a.failFrame - lastFail) < 240) ? sameSpot + 1 : 0;
        lastFail = a.failFrame;
        // A miss is noticed once the hazard has gone by, so it rewinds further than a death.
        const long base = a.outcome == StoryAttempt::Outcome::Missed ? 120L : 45L;
        long keep = std::max(0L, a.failFrame - base * (1L << std::min(sameSpot, 5)));
        // After the revive, first try again from the revive; only repeated failures redo the death.
        if (a.reviveFrame >= 0 && keep > a.deathFrame - 30 && keep <= a.reviveFrame) keep = a.reviveFrame + 1;
        prefix.assign(a.inputs.begin(), a.inputs.begin() + std::min<long>(keep, static_cast<long>(a.inputs.size())));
        if (opt.verbose) {
            std::fprintf(stderr, "ds_bot: level %d story attempt %d %s at frame %ld; replaying %ld frames\n",
                         opt.scene, attempt + 1,
                         a.outcome == StoryAttempt::Outcome::Missed ? "missed the hazard" : "died again",
                         a.failFrame, keep);
        }
    }
    if (!r.won) {
        r.failure = "no die-once story after " + std::to_string(opt.maxAttempts) + " attempts";
        return r;
    }
    r.winFrame = found.winFrame;
    r.score = found.scoreAtWin;
    r.scoreAtDeath = found.scoreAtDeath;
    r.deathFrame = found.deathFrame;
    r.reviveTapFrame = found.reviveTapFrame;
    r.reviveFrame = found.reviveFrame;
    r.moveOnTapFrame = found.moveOnTapFrame;
    r.nextLevelFrame = found.nextLevelFrame;
    // The story ends released on the next level, so the script is the inputs as they were.
    eng::InputScript& script = r.script;
    script.screenSize = {540.0f, 960.0f};
    for (size_t i = 0; i < found.inputs.size(); ++i) {
        if (i == 0 || !(found.inputs[i] == found.inputs[i - 1])) {
            script.records.push_back({static_cast<int64_t>(i), found.inputs[i]});
        }
    }
    script.endFrame = static_cast<int64_t>(found.inputs.size());
    r.secondDeathFrame = found.secondDeathFrame;
    r.scoreAtSecondDeath = found.scoreAtSecondDeath;
    std::string error;
    r.verified = opt.dieTwice
                     ? replayDiesTwice(opt.scene, r.script, opt.dataDir, r.scoreAtDeath, r.scoreAtSecondDeath, error)
                     : replayDiesOnceThenWins(opt.scene, r.script, opt.dataDir, r.scoreAtDeath, r.score, error);
    if (!r.verified) r.failure = "the found story did not replay: " + error;
    return r;
}

namespace {

// What a replayed story showed, in the scene it started in.
struct StoryFacts {
    int deaths = 0, revives = 0;
    bool won = false;
    int bankedAtDeath = -1, bankedAtSecondDeath = -1, bankedAtWin = -1;
    bool buttonAtDeath = false, buttonAtSecondDeath = false;
    long winFrame = -1, tapFrame = -1, loadFrame = -1;
    int finalScene = -1, coin = 0, reached = 0;
};

bool replayStory(int scene, const eng::InputScript& script, const std::string& dataDir, StoryFacts& f,
                 std::string& error) {
    const std::string path = dataDir + "/replay_story.txt";
    if (!script.save(path, error)) return false;
    auto a = startApp(scene, dataDir, path, "", 0, error);
    if (!a) return false;
    eng::World& world = a->engine().world();
    bool wasOver = false;
    bool more = true;
    for (long frame = 0; more; ++frame) {
        more = a->step();
        GameControl* gc = GameControl::instance.get();
        if (world.sceneIndex() != scene || !gc) continue;
        // The next level must wait for a press that starts on the win screen.
        if (f.winFrame >= 0 && f.tapFrame < 0 && script.stateAt(frame).held() && !script.stateAt(frame - 1).held()) {
            f.tapFrame = frame;
        }
        if (gc->nextLevelLoadStarted() && f.loadFrame < 0) f.loadFrame = frame;
        if (gc->gameWin && f.winFrame < 0) f.winFrame = frame;
        if (gc->gameOver && !wasOver) {
            eng::SceneObject* button = gc->watchVideoButton.get();
            const bool shown = button && button->activeInHierarchy();
            if (++f.deaths == 1) {
                f.bankedAtDeath = gc->currentScore();
                f.buttonAtDeath = shown;
            } else {
                f.bankedAtSecondDeath = gc->currentScore();
                f.buttonAtSecondDeath = shown;
            }
        }
        if (!gc->gameOver && wasOver) ++f.revives;
        if (gc->gameWin && !f.won) f.bankedAtWin = gc->currentScore();
        wasOver = gc->gameOver;
        f.won = gc->gameWin;
    }
    auto& prefs = a->engine().prefs();
    f.coin = prefs.getInt(SavedProgress::kCoin, SavedProgress::kDefaultCoin);
    f.reached = prefs.getInt(SavedProgress::kReachedLevel, SavedProgress::kDefaultReachedLevel);
    f.finalScene = world.sceneIndex();
    return true;
}

std::string describe(const StoryFacts& f) {
    char what[320];
    std::snprintf(what, sizeof what,
                  "deaths %d (revive button %d, %d), revives %d, won %d, tap %ld, load %ld, scene %d, banked %d, "
                  "%d, %d, Coin %d, ReachedLevel %d",
                  f.deaths, f.buttonAtDeath ? 1 : 0, f.buttonAtSecondDeath ? 1 : 0, f.revives, f.won ? 1 : 0,
                  f.tapFrame, f.loadFrame, f.finalScene, f.bankedAtDeath, f.bankedAtSecondDeath, f.bankedAtWin,
                  f.coin, f.reached);
    return what;
}

}  // namespace

bool replayDiesOnceThenWins(int scene, const eng::InputScript& script, const std::string& dataDir,
                            int scoreAtDeath, int scoreAtWin, std::string& error) {
    StoryFacts f;
    if (!replayStory(scene, script, dataDir, f, error)) return false;
    const bool ok = f.deaths == 1 && f.buttonAtDeath && f.revives == 1 && f.won && f.tapFrame > f.winFrame &&
                    f.loadFrame == f.tapFrame && f.finalScene == scene + 1 && f.bankedAtDeath == scoreAtDeath &&
                    f.bankedAtWin == scoreAtWin && f.coin == scoreAtDeath + scoreAtWin && f.reached == scene + 1;
    if (!ok) error = describe(f);
    return ok;
}

bool replayDiesTwice(int scene, const eng::InputScript& script, const std::string& dataDir, int scoreAtDeath,
                     int scoreAtSecondDeath, std::string& error) {
    StoryFacts f;
    if (!replayStory(scene, script, dataDir, f, error)) return false;
    const bool ok = f.deaths == 2 && f.buttonAtDeath && !f.buttonAtSecondDeath && f.revives == 1 && !f.won &&
                    f.finalScene == scene && f.bankedAtDeath == scoreAtDeath &&
                    f.bankedAtSecondDeath == scoreAtSecondDeath && f.coin == scoreAtDeath + scoreAtSecondDeath;
    if (!ok) error = describe(f);
    return ok;
}

bool replayWins(int scene, const eng::InputScript& script, const std::string& dataDir, std::string& error) {
    const std::string path = dataDir + "/replay_input.txt";
    if (!script.save(path, error)) return false;
    auto a = startApp(scene, dataDir, path, "", 0, error);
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
