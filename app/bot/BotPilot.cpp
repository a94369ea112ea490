#include "app/bot/BotPilot.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/ads.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/pickups/AddPoint.h"
#include "game/pickups/DiagonalMovingTrap.h"
#include "game/pickups/Hazard.h"
#include "game/pickups/Lightning.h"
#include "game/pickups/Magnet.h"
#include "game/pickups/MovingTrap.h"
#include "game/pickups/Shield.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"
#include "game/run/Player.h"
#include "game/run/ScrollingObject.h"

namespace app {
namespace {

constexpr float kBallRadius = 0.25f;
constexpr float kHorizon = 1.4f;     // seconds looked ahead
constexpr float kShaftHalf = 2.5f;   // candidate targets stay inside the walls
constexpr float kGravity = 9.8f;
constexpr float kBounceImpulse = 6.0f;  // the ball's bounce off a platform: force 300 for one 0.02 s step
constexpr float kSlabHalf = 0.2f;
constexpr float kTriggerDepth = 0.02f;  // how far the ball must reach into a trigger to be sure   // half the thickness of a platform's slabs
constexpr float kIceExtraMargin = 0.35f;
constexpr float kIceStreak = 3.0f;   // the frost streak trailing below a falling shard
constexpr long kMenuSettle = 70;     // the menu's fade from black covers its buttons
constexpr long kRetapAfter = 120;    // a tap that changed nothing is tried again this much later
constexpr long kReviveGiveUp = 90;   // no video this long after the revive tap: it is not coming
constexpr long kIceWaitLimit = 600;  // the longest wait for ice to clear the ball's spot
constexpr float kIceClearAhead = 0.6f;  // seconds the spot must stay clear of ice after a revive
constexpr const char* kPlayButton = "Canvas/Main Menu/Play";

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

float clearance(eng::Vec2 ball, const BotHazard& h, eng::Vec2 at) {
    if (h.circle) return (ball - at).length() - kBallRadius - h.half.x;
    const float dx = std::max(0.0f, std::fabs(ball.x - at.x) - h.half.x);
    const float dy = std::max(0.0f, std::fabs(ball.y - at.y) - h.half.y);
    return std::sqrt(dx * dx + dy * dy) - kBallRadius;
}

bool isWithin(const eng::SceneObject* o, const eng::SceneObject* ancestor) {
    for (; o; o = o->parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

GameControl* levelControl(eng::World& world) {
    GameControl* gc = GameControl::instance.get();
    return gc && gc->sceneObject().world() == &world ? gc : nullptr;
}

}  // namespace

eng::Vec2 BotHazard::at(float t) const {
    if (!(bounceLo < bounceHi) || own.x == 0.0f) return pos + (own + eng::Vec2{0.0f, rise}) * t;
    // Patrolling traps turn at their bounds, and the diagonal part of the motion turns with them.
    eng::Vec2 p = pos;
    eng::Vec2 v = own;
    const float dt = 1.0f / 60.0f;  // traps move once a frame and turn once past a bound
    for (float s = 0.0f; s < t - 1e-4f; s += dt) {
        const float step = std::min(dt, t - s);
        if (p.x >= bounceHi && v.x > 0.0f) v = -v;
        if (p.x <= bounceLo && v.x < 0.0f) v = -v;
        p += (v + eng::Vec2{0.0f, rise}) * step;
    }
    return p;
}

int BotView::support() const {
    for (size_t i = 0; i < platforms.size(); ++i) {
        const BotPlatform& p = platforms[i];
        const float above = ball.y - p.pos.y;
        if (above > 0.3f && above < 0.75f && std::fabs(ball.x - p.pos.x) > p.gapHalf - 0.2f) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int BotView::platformBelow() const {
    int best = -1;
    for (size_t i = 0; i < platforms.size(); ++i) {
        const float top = platforms[i].pos.y + kSlabHalf;
        if (top > ball.y - kBallRadius + 0.05f) continue;
        if (best < 0 || platforms[i].pos.y > platforms[static_cast<size_t>(best)].pos.y) best = static_cast<int>(i);
    }
    return best;
}

const BotHazard* BotView::hazardBelow() const {
    const BotHazard* best = nullptr;
    for (const BotHazard& h : hazards) {
        if (h.ice || h.pos.y > ball.y + 0.3f) continue;
        if (!best || h.pos.y > best->pos.y) best = &h;
    }
    return best;
}

BotPilot::BotPilot(eng::World& world) : BotPilot(world, Options{}) {}

BotPilot::BotPilot(eng::World& world, Options options) : world_(world), options_(options) {}

BotView BotPilot::observe(bool wholeLevel) const {
    BotView v;
    observe(v, wholeLevel);
    return v;
}

void BotPilot::observe(BotView& v, bool wholeLevel) const {
    // Refilled in place: the lists keep their storage, so a steady frame allocates nothing.
    std::vector<BotHazard> hazards = std::move(v.hazards);
    std::vector<BotPlatform> platforms = std::move(v.platforms);
    std::vector<eng::Vec2> pickups = std::move(v.pickups);
    std::vector<eng::Vec2> powerUps = std::move(v.powerUps);
    hazards.clear();
    platforms.clear();
    pickups.clear();
    powerUps.clear();
    v = BotView{};
    v.hazards = std::move(hazards);
    v.platforms = std::move(platforms);
    v.pickups = std::move(pickups);
    v.powerUps = std::move(powerUps);
    GameControl* gc = levelControl(world_);
    eng::SceneObject* ball = world_.find("Player/Ball");
    if (!gc || !ball) return;
    v.valid = true;
    v.ball = ball->transform().position().xy();
    if (auto* rb = ball->getComponent<eng::Rigidbody>()) {
        v.ballVel = rb->velocity();
        v.mass = rb->mass > 0.0f ? rb->mass : 1.0f;
    }
    if (auto* player = ball->getComponent<Player>()) {
        v.toVel = player->toVel;
        v.maxVel = player->maxVel;
        v.gain = player->gain;
        v.maxForce = player->maxForce;
    }
    if (eng::SceneObject* wall = gc->wallRight.get()) {
        const auto* box = wall->getComponent<eng::BoxCollider>();
        v.wallX = wall->transform().position().x - (box ? box->size.x * 0.5f : 0.0f) - kBallRadius;
    }
    auto secondsLeft = [](float remaining, float speed) { return speed > 0.0f ? remaining / speed : 0.0f; };
    if (gc->shieldAbility) v.shieldLeft = secondsLeft(gc->shieldRemaining(), gc->shieldReductionSpeed);
    if (gc->lightningAbility) v.lightningLeft = secondsLeft(gc->lightningRemaining(), gc->lightningReductionSpeed);
    // The revived period's clock is the game's own; trust only its first half second.
    if (gc->justRevived) v.revivedLeft = 0.5f;
    v.scroll = gc->scrollSpeed;
    v.moving = gc->playerFall && !gc->gameOver;
    v.shield = gc->shieldAbility;
    v.lightning = gc->lightningAbility;
    v.revived = gc->justRevived;
    v.over = gc->gameOver;
    v.won = gc->gameWin;
    v.score = gc->currentScore();
    if (eng::SceneObject* finish = gc->finishGround.get()) {
        v.hasFinish = true;
        v.finishY = finish->transform().position().y;
    }
    const float rise = v.moving ? v.scroll : 0.0f;
    // Only what is on the screen counts, as for a player. Ice is seen by its frost streak,
    // which trails below the shard.
    float viewTop = 1e9f, viewBottom = -1e9f;
    eng::Camera* cam = wholeLevel ? nullptr : eng::Camera::main(world_);
    if (cam) {
        const float y = cam->sceneObject().transform().position().y;
        viewTop = y + cam->orthographicSize;
        viewBottom = y - cam->orthographicSize;
    }
    auto onScreen = [&](eng::Vec2 pos, float halfHeight, float below) {
        return pos.y - halfHeight - below <= viewTop && pos.y + halfHeight >= viewBottom;
    };

    // One walk over the active objects, sorting what the bot cares about by its exact type
    // (each of these is a class of its own, with no subclasses).
    auto visit = [&](auto& self, eng::SceneObject& o) -> void {
        if (!o.activeSelf() || o.isDestroyed()) return;
        for (size_t i = 0; i < o.componentCount(); ++i) {
            eng::Component* c = o.component(i);
            const std::type_info& type = typeid(*c);
            const auto* hazard = dynamic_cast<const Hazard*>(c);
            if (hazard && hazard->hazardKind() == HazardKind::Contact) {
                BotHazard h;
                h.pos = o.transform().position().xy();
                h.half = shapeHalf(o, h.circle);
                if (!onScreen(h.pos, h.half.y, 0.0f)) continue;
                // A still hazard (the ceiling) stays where it is while the world rises past it.
                h.rise = o.getComponent<ScrollingObject>() ? rise : 0.0f;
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
            } else if (hazard && hazard->hazardKind() == HazardKind::Falling) {
                BotHazard h;
                h.ice = true;
                h.pos = o.transform().position().xy();
                h.half = shapeHalf(o, h.circle);
                if (!onScreen(h.pos, h.half.y, kIceStreak)) continue;
                if (auto* rb = o.getComponent<eng::Rigidbody>()) h.own = rb->velocity();
                v.hazards.push_back(h);
            } else if (type == typeid(Ground)) {
                BotPlatform p;
                p.pos = o.transform().position().xy();
                // A spare the pool keeps parked far to the side is no platform of the shaft.
                if (std::fabs(p.pos.x) > 4.0f) continue;
                if (auto* b = o.getComponent<eng::BoxCollider>()) {
                    p.gapHalf = b->size.x * 0.5f + 0.05f;
                    p.triggerHalf = b->size * 0.5f;
                }
                v.platforms.push_back(p);
            } else if (type == typeid(AddPoint)) {
                ++v.coins;
                v.pickups.push_back(o.transform().position().xy());
            } else if (type == typeid(Magnet) || type == typeid(Lightning) || type == typeid(Shield)) {
                v.pickups.push_back(o.transform().position().xy());
                v.powerUps.push_back(o.transform().position().xy());
            }
        }
        for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    for (size_t i = 0; i < world_.rootCount(); ++i) visit(visit, *world_.root(i));
}

namespace {

constexpr float kDt = 0.02f;  // the physics step
constexpr int kSteps = static_cast<int>(kHorizon / kDt + 0.5f);
constexpr int kHazardEvery = 3;  // hazards are checked every third step
// A foreseen hit weighs this much more than a hazard passing inside the margin: a near miss
// must never keep the ball in the way of a real hit.
constexpr float kHitWeight = 20.0f;
constexpr int kChecks = kSteps / kHazardEvery + 1;

}  // namespace

void BotPilot::prepareHazards(const BotView& v) const {
    // Every hazard that can still hurt, where it will be at each check of the look-ahead: the
    // same for every candidate, so worked out once.
    liveHazards_.clear();
    for (const BotHazard& h : v.hazards) {
        if (v.lightningLeft > kHorizon) continue;  // the dash smashes everything
        if (!h.ice && std::max(v.shieldLeft, v.revivedLeft) > kHorizon) continue;
        const float reach = (std::fabs(h.rise) + std::fabs(h.own.y) + 20.0f) * kHorizon + h.half.y + 1.0f;
        if (std::fabs(h.pos.y - v.ball.y) > reach) continue;
        liveHazards_.push_back(&h);
    }
    hazardPath_.resize(liveHazards_.size() * kChecks);
    for (size_t k = 0; k < liveHazards_.size(); ++k) {
        for (int c = 0; c < kChecks; ++c) {
            hazardPath_[k * kChecks + static_cast<size_t>(c)] =
                liveHazards_[k]->at(static_cast<float>(c * kHazardEvery) * kDt);
        }
    }
}

// The ball under a finger held at fingerX: the game's steering force (the vertical speed counts
// in its limit), gravity, platforms rising under it that bounce it or break when it touches
// their trigger. Returns the danger met on the way; bonus is set when it meets a
// power-up; trace, if given, gets the ball's position at every step.
float BotPilot::simulate(const BotView& v, const Plan& plan, bool bounceNow, float& bonus,
                         std::vector<eng::Vec2>* trace, float stopAt, bool* grazed) const {
    const float rise = v.moving ? v.scroll : 0.0f;
    const float bounce = kBounceImpulse / v.mass;
    float x = v.ball.x, y = v.ball.y, vx = v.ballVel.x, vy = bounceNow ? rise + bounce : v.ballVel.y;
    float danger = 0.0f;
    broken_.assign(v.platforms.size(), 0);
    for (int step = 1; step <= kSteps; ++step) {
        const float t = static_cast<float>(step) * kDt;
        const float fingerX = t <= plan.switchAt ? plan.x1 : plan.x2;
        const float targetVx = std::clamp((fingerX - x) * v.toVel, -v.maxVel, v.maxVel);
        float ex = (targetVx - vx) * v.gain;
        const float ey = -vy * v.gain;
        const float len = std::sqrt(ex * ex + ey * ey);
        if (len > v.maxForce) ex *= v.maxForce / len;
        vx += ex / v.mass * kDt;
        if (t > v.lightningLeft) vy -= kGravity * kDt;
        const float prevBottom = y - kBallRadius;
        x += vx * kDt;
        y += vy * kDt;
        if (x > v.wallX) x = v.wallX, vx = 0.0f;
        if (x < -v.wallX) x = -v.wallX, vx = 0.0f;
        for (size_t i = 0; i < v.platforms.size(); ++i) {
            if (broken_[i]) continue;
            const BotPlatform& p = v.platforms[i];
            const float py = p.pos.y + rise * t;
            // Reaching into a platform's trigger breaks all of it, slabs too.
            const float tx = std::max(0.0f, std::fabs(x - p.pos.x) - p.triggerHalf.x);
            const float ty = std::max(0.0f, std::fabs(y - py) - p.triggerHalf.y);
            const float reach = kBallRadius - kTriggerDepth;
            const bool deepInGap = std::fabs(x - p.pos.x) < p.gapHalf - kBallRadius;
            if (tx * tx + ty * ty < reach * reach) {
                // Reached from outside the gap's inner part: a ball that bounces off the slab
                // it grazes would go another way from here.
                if (!deepInGap && grazed) *grazed = true;
                if (!plan.edgesBounce || deepInGap) {
                    broken_[i] = 1;
                    continue;
                }
            }
            // A slab the ball meets from above (falling on it, or rising into it) bounces it; a
            // ball whose centre is within a radius of a slab's inner edge catches its corner.
            const float top = py + kSlabHalf;
            const bool onSlab = std::fabs(x - p.pos.x) > p.gapHalf - kBallRadius * 0.9f;
            if (onSlab && prevBottom >= top - rise * kDt - 0.3f && y - kBallRadius < top) {
                y = top + kBallRadius;
                vy = rise + bounce;
            }
        }
        if (trace) trace->push_back({x, y});

        if (step % kHazardEvery != 0) continue;
        const int c = step / kHazardEvery;
        const float weight = 2.0f - t / kHorizon;
        const eng::Vec2 b{x, y};
        for (size_t k = 0; k < liveHazards_.size(); ++k) {
            const BotHazard& h = *liveHazards_[k];
            if (t < v.lightningLeft) continue;
            if (!h.ice && t < std::max(v.shieldLeft, v.revivedLeft)) continue;
            const float gap = clearance(b, h, hazardPath_[k * kChecks + static_cast<size_t>(c)]);
            // Ice overtakes a ball working its way down, and a shard is thin: keep wider of it.
            const float margin = tuning_.margin + (h.ice ? kIceExtraMargin : 0.0f);
            if (gap < margin) danger += (margin - gap + 0.05f) * weight * (gap < 0.0f ? kHitWeight : 1.0f);
        }
        // Danger only grows: past stopAt, the caller has no use for the rest of the path.
        if (danger >= stopAt) return danger;
        for (eng::Vec2 p : v.powerUps) {
            if ((b - (p + eng::Vec2{0.0f, rise * t})).length() < 0.5f) bonus = std::max(bonus, 1.5f);
        }
    }
    return danger;
}

float BotPilot::predict(const BotView& view, float fingerX, std::vector<eng::Vec2>& trace) const {
    prepareHazards(view);
    float bonus = 0.0f;
    trace.clear();
    return simulate(view, Plan{fingerX, fingerX}, false, bonus, &trace);
}

float BotPilot::steerX(const BotView& v) const {
    const float rise = v.moving ? v.scroll : 0.0f;

    // What the ball would like to do, hazards aside: through the gap of the platform below it,
    // else towards the next pickup rising to meet it.
    const int below = v.platformBelow();
    float want = v.ball.x * (1.0f - tuning_.centrePull);
    bool overSlab = false;
    if (below >= 0) {
        const BotPlatform& p = v.platforms[static_cast<size_t>(below)];
        overSlab = v.ball.y - p.pos.y < 2.0f;
        if (overSlab) want = p.pos.x;
    }
    if (!overSlab) {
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
    want = std::clamp(want + tuning_.bias, -kShaftHalf, kShaftHalf);

    prepareHazards(v);
    // The danger of a plan: the larger of its two foresights (the ball dropping into a gap it
    // grazes, or bouncing off the slab). The second is looked at only where the first saw the
    // ball graze a trigger; elsewhere the two paths are the same. Past stopAt the plan loses
    // whatever the rest says, so neither foresight goes further.
    auto dangerOf = [&](const Plan& plan, float& bonus, float stopAt) {
        bool grazed = false;
        float danger = simulate(v, plan, false, bonus, nullptr, stopAt, &grazed);
        if (!grazed || danger >= stopAt) return danger;
        float ignored = 0.0f;
        Plan grazing = plan;
        grazing.edgesBounce = true;
        return std::max(danger, simulate(v, grazing, false, ignored, nullptr, stopAt));
    };
    // A plan's cost is its danger * 1000 plus how far it leaves the ball from where it would
    // like to be, less a bonus of at most kMaxBonus. Danger is never negative, so a plan whose
    // distances alone (less the bonus) already cost more than the best so far cannot win, and
    // a foresight whose danger passes costStop(best) need not be finished. The slack keeps
    // both well clear of rounding: such a plan costs more, never the same.
    constexpr float kMaxBonus = 1.5f;
    auto beyond = [](float floor, float best) { return floor > best + 0.01f + 1e-4f * std::fabs(best); };
    auto costStop = [](float best) { return (best + kMaxBonus + 0.02f) * 0.001f * 1.001f; };

    // One place to hold the finger, every 0.1 across the shaft. They are looked at nearest
    // first, so a good plan is known early and the far ones need no foresight; of equal costs
    // the leftmost wins.
    static const std::vector<float> kSingle = [] {
        std::vector<float> xs;
        for (float cx = -kShaftHalf; cx <= kShaftHalf + 1e-3f; cx += 0.1f) xs.push_back(cx);
        return xs;
    }();
    auto distances = [&](float x) { return std::fabs(x - want) + 0.2f * std::fabs(x - v.ball.x); };
    order_.resize(kSingle.size());
    for (size_t i = 0; i < kSingle.size(); ++i) order_[i] = static_cast<int>(i);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        const float da = distances(kSingle[static_cast<size_t>(a)]);
        const float db = distances(kSingle[static_cast<size_t>(b)]);
        return da != db ? da < db : a < b;
    });
    float bestX = v.ball.x;
    float bestCost = 1e30f;
    float bestDanger = 0.0f;
    int bestIndex = -1;
    for (int i : order_) {
        const float cx = kSingle[static_cast<size_t>(i)];
        if (beyond(distances(cx) - kMaxBonus, bestCost)) break;
        float bonus = 0.0f;
        const float danger = dangerOf(Plan{cx, cx}, bonus, costStop(bestCost));
        const float cost = danger * 1000.0f + std::fabs(cx - want) + 0.2f * std::fabs(cx - v.ball.x) - bonus;
        if (cost < bestCost || (cost == bestCost && i < bestIndex)) {
            bestCost = cost;
            bestX = cx;
            bestDanger = danger;
            bestIndex = i;
        }
    }
    // No single place to hold the finger is safe: try holding it in one place first and moving
    // it later (wait for a saw to pass, then cross behind it). Only a plan with less danger
    // than the best so far may win.
    if (bestDanger > 0.0f) {
        for (float at : {0.2f, 0.45f, 0.75f}) {
            for (float x1 = -kShaftHalf; x1 <= kShaftHalf + 1e-3f; x1 += 0.25f) {
                for (float x2 = -kShaftHalf; x2 <= kShaftHalf + 1e-3f; x2 += 0.25f) {
                    if (beyond(std::fabs(x2 - want) + 0.2f * std::fabs(x1 - v.ball.x) - kMaxBonus, bestCost)) continue;
                    float bonus = 0.0f;
                    const float danger = dangerOf(Plan{x1, x2, at}, bonus, std::min(bestDanger, costStop(bestCost)));
                    if (danger >= bestDanger) continue;
                    const float cost =
                        danger * 1000.0f + std::fabs(x2 - want) + 0.2f * std::fabs(x1 - v.ball.x) - bonus;
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestX = x1;
                        bestDanger = danger;
                    }
                }
            }
        }
    }
    lastDanger_ = bestDanger;
    lastWant_ = want;
    return bestX;
}

bool BotPilot::iceOverSpot(const BotView& v) const {
    for (const BotHazard& h : v.hazards) {
        if (!h.ice) continue;
        for (float t = 0.0f; t <= kIceClearAhead + 1e-3f; t += 0.05f) {
            if (clearance(v.ball, h, h.at(t)) < tuning_.margin) return true;
        }
    }
    return false;
}

eng::Vec2 BotPilot::screenPoint(float worldX, float worldY) const {
    eng::Camera* cam = eng::Camera::main(world_);
    return cam ? cam->worldToScreen(eng::Vec3{worldX, worldY, 0.0f}).xy() : eng::Vec2{};
}

void BotPilot::enterScene() {
    sceneIndex_ = world_.sceneIndex();
    control_ = levelControl(world_);
    sceneFrame_ = 0;
    phaseFrame_ = 0;
    wasOver_ = wasWon_ = false;
    reviveTapped_ = retryTapped_ = winTapped_ = playTapped_ = false;
    tapLeft_ = 0;
    coinsTaken_ = 0;
    // Room for a busy screen from the start, so the lists do not grow in the middle of a run.
    constexpr size_t kRoom = 128;
    view_.hazards.reserve(kRoom);
    view_.platforms.reserve(kRoom);
    view_.pickups.reserve(kRoom);
    view_.powerUps.reserve(kRoom);
    liveHazards_.reserve(kRoom);
    hazardPath_.reserve(kRoom * kChecks);
    broken_.reserve(kRoom);
    order_.reserve(kRoom);
    if (control_) observe(view_);
    coinsAtStart_ = control_ ? view_.coins : 0;
}

eng::InputFrame BotPilot::tapping() {
    eng::InputFrame in;
    in.pointer = tapAt_;
    in.touches = 1;
    --tapLeft_;
    return in;
}

bool BotPilot::tapButton(eng::SceneObject* button) {
    if (!button || !button->activeInHierarchy() || last_.held()) return false;
    auto* rect = button->getComponent<eng::RectTransform>();
    if (!rect) return false;
    const eng::Vec2 at = rect->screenRect().center();
    // Only where a finger would reach it: not covered by a fade or another panel.
    if (auto* ui = world_.service<eng::UiSystem>(); ui && !isWithin(ui->raycast(at), button)) return false;
    tapAt_ = at;
    tapLeft_ = kTapFrames;
    return true;
}

eng::InputFrame BotPilot::advertInput() {
    eng::InputFrame released;
    released.pointer = last_.pointer;
    auto* ads = world_.service<eng::LocalAdService>();
    const eng::Screen* screen = world_.service<eng::Screen>();
    if (!ads || !screen) return released;
    const eng::AdOverlayState& state = ads->overlayState();
    // Watch to the end (a rewarded advert skipped early pays nothing), then close it.
    ++advertFrames_;
    if (state.closable && state.secondsLeft <= 0.0f && !last_.held() && advertFrames_ > kTapFrames + 1) {
        const eng::AdOverlay::Layout layout = eng::AdOverlay::layout(
            eng::Vec2{static_cast<float>(screen->width), static_cast<float>(screen->height)});
        tapAt_ = layout.closeButton.center();
        tapLeft_ = kTapFrames;
        advertFrames_ = 0;
        return tapping();
    }
    return released;
}

eng::InputFrame BotPilot::menuInput() {
    eng::InputFrame released;
    released.pointer = last_.pointer;
    if (!options_.playFromMenu || sceneFrame_ < kMenuSettle) return released;
    if (playTapped_ && phaseFrame_ < kRetapAfter) return released;
    if (tapButton(world_.find(kPlayButton))) {
        playTapped_ = true;
        phaseFrame_ = 0;
        return tapping();
    }
    return released;
}

eng::InputFrame BotPilot::levelInput(GameControl& gc) {
    eng::InputFrame released;
    released.pointer = last_.pointer;
    observe(view_);
    const BotView& view = view_;
    if (view.valid) coinsTaken_ = coinsAtStart_ - view.coins;

    if (gc.gameWin) {
        if (!wasWon_) {
            wasWon_ = true;
            ++wins_;
            phaseFrame_ = 0;
        }
        if (!options_.moveOn) {
            runOver_ = true;
            return released;
        }
        // The finger that steered must come off first: only a fresh touch moves on.
        if (winTapped_ || phaseFrame_ < kWaitBeforeTap || last_.held()) return released;
        const eng::Screen* screen = world_.service<eng::Screen>();
        if (!screen) return released;
        winTapped_ = true;
        tapAt_ = {static_cast<float>(screen->width) * 0.5f, static_cast<float>(screen->height) * 0.5f};
        tapLeft_ = kTapFrames;
        return tapping();
    }

    if (gc.gameOver) {
        if (!wasOver_) {
            wasOver_ = true;
            ++deaths_;
            phaseFrame_ = 0;
            reviveTapped_ = retryTapped_ = false;
        }
        if (phaseFrame_ < kWaitBeforeTap) return released;
        eng::SceneObject* revive = gc.watchVideoButton.get();
        const bool offered = revive && revive->activeInHierarchy();
        if (options_.useRevive && offered && !reviveTapped_) {
            // The ball comes back where it died and ice ignores the revive: wait until no ice is
            // falling through that spot (it shows on the screen), though not for ever.
            if (phaseFrame_ < kIceWaitLimit && iceOverSpot(view)) return released;
            if (tapButton(revive)) {
                reviveTapped_ = true;
                reviveTapFrame_ = phaseFrame_;
                return tapping();
            }
            return released;
        }
        // A revive asked for but never delivered (no advert to show) leaves the ball dead.
        if (reviveTapped_ && phaseFrame_ - reviveTapFrame_ < kReviveGiveUp) return released;
        if (!options_.retry) {
            runOver_ = true;
            return released;
        }
        if (retryTapped_ && phaseFrame_ < kRetapAfter) return released;
        eng::SceneObject* screen = gc.defeatScreen.get();
        if (screen && tapButton(screen->find("Retry"))) {
            retryTapped_ = true;
            phaseFrame_ = 0;
            return tapping();
        }
        return released;
    }

    if (wasOver_) {
        wasOver_ = false;
        ++revives_;
        phaseFrame_ = 0;
    }
    if (sceneFrame_ < kFirstTouchFrame || !view.valid) return released;
    if (options_.rideAfterFirstDrop && gc.playerFall) return released;
    eng::InputFrame in;
    in.touches = 1;
    in.pointer = screenPoint(steerX(view), view.ball.y);
    return in;
}

eng::InputFrame BotPilot::decide() {
    GameControl* gc = levelControl(world_);
    auto* scenes = world_.service<eng::SceneManager>();
    const unsigned long long swaps = scenes ? scenes->swapCount() : 0;
    if (world_.sceneIndex() != sceneIndex_ || gc != control_ || swaps != sceneSwaps_) enterScene();
    sceneSwaps_ = swaps;
    ++sceneFrame_;
    ++phaseFrame_;
    eng::InputFrame in;
    if (tapLeft_ > 0) {
        in = tapping();
    } else if (auto* ads = world_.service<eng::LocalAdService>(); ads && ads->isShowing()) {
        in = advertInput();
    } else {
        advertFrames_ = 0;
        in = gc ? levelInput(*gc) : menuInput();
    }
    // Whole pixels, as a recording stores them, so a recorded bot run replays exactly.
    in.pointer = {std::round(in.pointer.x), std::round(in.pointer.y)};
    last_ = in;
    return in;
}

}  // namespace app
