#include "app/bot/BotPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/AdOverlay.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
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

namespace app {
namespace {

constexpr float kBallRadius = 0.25f;
constexpr float kNetRestY = -4.95f;  // ball centre resting on the catch net
constexpr float kHorizon = 1.4f;     // seconds looked ahead
constexpr float kStep = 0.1f;
constexpr float kShaftHalf = 2.5f;   // candidate targets stay inside the walls
constexpr float kGravity = 9.8f;
constexpr long kMenuSettle = 70;     // the menu's fade from black covers its buttons
constexpr long kRetapAfter = 120;    // a tap that changed nothing is tried again this much later
constexpr long kReviveGiveUp = 90;   // no video this long after the revive tap: it is not coming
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
    const float dt = 0.05f;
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
    if (ball.y < kNetRestY + 0.5f) return -1;
    return -2;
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

BotView BotPilot::observe() const {
    BotView v;
    GameControl* gc = levelControl(world_);
    eng::SceneObject* ball = world_.find("Player/Ball");
    if (!gc || !ball) return v;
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
    if (eng::SceneObject* finish = gc->finishGround.get()) {
        v.hasFinish = true;
        v.finishY = finish->transform().position().y;
    }
    const float rise = v.moving ? v.scroll : 0.0f;

    for (PlayerDamager* d : world_.findAll<PlayerDamager>()) {
        eng::SceneObject& o = d->sceneObject();
        BotHazard h;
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
    for (IceFalling* ice : world_.findAll<IceFalling>()) {
        eng::SceneObject& o = ice->sceneObject();
        BotHazard h;
        h.ice = true;
        h.pos = o.transform().position().xy();
        h.half = shapeHalf(o, h.circle);
        if (auto* rb = o.getComponent<eng::Rigidbody>()) h.own = rb->velocity();
        v.hazards.push_back(h);
    }
    for (Ground* g : world_.findAll<Ground>()) {
        eng::SceneObject& o = g->sceneObject();
        BotPlatform p;
        p.pos = o.transform().position().xy();
        if (auto* b = o.getComponent<eng::BoxCollider>()) p.gapHalf = b->size.x * 0.5f + 0.05f;
        v.platforms.push_back(p);
    }
    auto addPickups = [&](auto list) {
        for (auto* c : list) v.pickups.push_back(c->sceneObject().transform().position().xy());
    };
    addPickups(world_.findAll<AddPoint>());
    addPickups(world_.findAll<Magnet>());
    addPickups(world_.findAll<Lightning>());
    addPickups(world_.findAll<Shield>());
    return v;
}

float BotPilot::steerX(const BotView& v) const {
    const int support = v.support();
    const float rise = v.moving ? v.scroll : 0.0f;

    // What the ball would like to do, hazards aside.
    float want = v.ball.x * (1.0f - tuning_.centrePull);
    const BotPlatform* under = support >= 0 ? &v.platforms[static_cast<size_t>(support)] : nullptr;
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
    want = std::clamp(want + tuning_.bias, -kShaftHalf, kShaftHalf);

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
                    b.y = std::max(kNetRestY, v.ball.y + rise * dropStart - 0.5f * kGravity * ft * ft);
                }
            } else if (support == -2) {
                b.y = std::max(kNetRestY, v.ball.y + v.ballVel.y * t - 0.5f * kGravity * t * t);
            }
            const float weight = 2.0f - t / kHorizon;
            for (const BotHazard& h : v.hazards) {
                if (!h.ice && (v.shield || v.revived || v.lightning)) continue;
                if (h.ice && v.lightning) continue;
                const float c = clearance(b, h, h.at(t));
                if (c < tuning_.margin) danger += (tuning_.margin - c + 0.05f) * weight;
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
    coinsAtStart_ = control_ ? static_cast<int>(world_.findAll<AddPoint>().size()) : 0;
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
    coinsTaken_ = coinsAtStart_ - static_cast<int>(world_.findAll<AddPoint>().size());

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
    if (sceneFrame_ < kFirstTouchFrame) return released;
    const BotView view = observe();
    if (!view.valid) return released;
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
    last_ = in;
    return in;
}

}  // namespace app
