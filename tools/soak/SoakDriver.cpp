#include "tools/soak/SoakDriver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/bot/BotPilot.h"
#include "engine/ads/LocalAdService.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/run/GameControl.h"

namespace soak {
namespace {

constexpr long kMenuSettle = 75;       // the menu's fade from black covers its buttons
constexpr long kWaitBeforeTap = 30;    // frames between a screen showing and a tap on it
constexpr long kTapFrames = 3;         // a tap holds the pointer this long
constexpr long kRetapAfter = 120;      // a tap that changed nothing is tried again this much later
constexpr float kSeekRange = 6.0f;     // steer into a hazard once it is this far below the ball
constexpr float kShaftHalf = 2.5f;

// How often the soak makes each choice.
constexpr double kLoseFirst = 0.4;     // a run it means to lose
constexpr double kTakeVideo = 0.5;     // of those: revive by the video when offered
constexpr double kLoseAgain = 0.5;     // after a revive: lose once more
constexpr double kMenuAfter = 0.5;     // after a final defeat: Menu rather than Retry
constexpr double kUseMap = 0.5;        // in the menu: the level map rather than Play

GameControl* levelControl(eng::World& world) {
    GameControl* gc = GameControl::instance.get();
    return gc && gc->sceneObject().world() == &world ? gc : nullptr;
}

bool isWithin(const eng::SceneObject* o, const eng::SceneObject* ancestor) {
    for (; o; o = o->parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

}  // namespace

SoakDriver::SoakDriver(eng::World& world, unsigned long long seed) : world_(world), choices_(seed) {}

SoakDriver::~SoakDriver() = default;

bool SoakDriver::chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(choices_) < p; }

SoakDriver::RunPlan SoakDriver::drawPlan() {
    RunPlan p;
    p.loseFirst = chance(kLoseFirst);
    p.takeVideo = chance(kTakeVideo);
    p.loseAgain = chance(kLoseAgain);
    p.menuAfterDefeat = chance(kMenuAfter);
    return p;
}

void SoakDriver::enterScene() {
    const bool wasLevel = inLevel_;
    if (wasLevel) ++tally_.runs;
    generation_ = world_.sceneGeneration();
    const int previous = sceneIndex_;
    sceneIndex_ = world_.sceneIndex();
    sceneFrames_ = 0;
    phaseFrames_ = 0;
    tapLeft_ = 0;
    deliberate_ = false;
    menuTapped_ = false;
    auto* scenes = world_.service<eng::SceneManager>();
    levelCount_ = scenes ? scenes->sceneCount() - 1 : 0;
    inLevel_ = levelControl(world_) != nullptr;
    runStarted_ = inLevel_;
    menuEntered_ = !inLevel_;
    if (inLevel_) {
        tally_.highestLevel = std::max(tally_.highestLevel, sceneIndex_);
        if (wasLevel) (previous == sceneIndex_ ? tally_.retries : tally_.nextLevels)++;
        plan_ = drawPlan();
        app::BotPilot::Options o;
        o.playFromMenu = false;
        o.useRevive = plan_.takeVideo;
        o.moveOn = true;
        o.retry = !plan_.menuAfterDefeat;
        pilot_ = std::make_unique<app::BotPilot>(world_, o);
    } else {
        if (!firstScene_) ++tally_.menuVisits;
        if (wasLevel) ++tally_.toMenu;
        route_ = chance(kUseMap) ? Route::Map : Route::Play;
        menuStep_ = 0;
        app::BotPilot::Options o;
        o.playFromMenu = route_ == Route::Play;
        pilot_ = std::make_unique<app::BotPilot>(world_, o);
    }
    pilotDeaths_ = pilotRevives_ = pilotWins_ = 0;
    firstScene_ = false;
}

eng::InputFrame SoakDriver::released() const {
    eng::InputFrame in;
    in.pointer = last_.pointer;
    return in;
}

eng::InputFrame SoakDriver::tapping() {
    eng::InputFrame in;
    in.pointer = tapAt_;
    in.touches = 1;
    --tapLeft_;
    return in;
}

bool SoakDriver::tap(eng::SceneObject* button) {
    if (!button || !button->activeInHierarchy() || last_.held()) return false;
    auto* rect = button->getComponent<eng::RectTransform>();
    const eng::Screen* screen = world_.service<eng::Screen>();
    if (!rect || !screen) return false;
    const eng::Vec2 at = rect->screenRect().center();
    if (at.x <= 0 || at.y <= 0 || at.x >= screen->width || at.y >= screen->height) return false;
    if (auto* ui = world_.service<eng::UiSystem>(); ui && !isWithin(ui->raycast(at), button)) return false;
    tapAt_ = at;
    tapLeft_ = kTapFrames;
    return true;
}

bool SoakDriver::wantsToLose() const {
    const int deaths = pilot_ ? pilot_->deaths() : 0;
    return (plan_.loseFirst && deaths == 0) || (plan_.loseFirst && plan_.loseAgain && deaths == 1);
}

eng::InputFrame SoakDriver::levelInput() {
    eng::InputFrame in = pilot_->decide();
    // The pilot's own count of what happened, folded into the tally as it changes.
    if (pilot_->deaths() > pilotDeaths_) {
        tally_.deaths += pilot_->deaths() - pilotDeaths_;
        if (deliberate_) tally_.deliberateDeaths += pilot_->deaths() - pilotDeaths_;
        pilotDeaths_ = pilot_->deaths();
        deliberate_ = false;
        phaseFrames_ = 0;
    }
    if (pilot_->revives() > pilotRevives_) {
        tally_.revives += pilot_->revives() - pilotRevives_;
        pilotRevives_ = pilot_->revives();
        phaseFrames_ = 0;
    }
    if (pilot_->wins() > pilotWins_) {
        tally_.wins += pilot_->wins() - pilotWins_;
        pilotWins_ = pilot_->wins();
        phaseFrames_ = 0;
    }

    GameControl* gc = levelControl(world_);
    if (!gc) return in;
    // An advert is the pilot's to watch and close.
    if (auto* ads = world_.service<eng::LocalAdService>(); ads && ads->isShowing()) return in;
    // A final defeat with Menu planned: the pilot has stopped; tap the defeat screen's Menu.
    if (gc->gameOver && pilot_->runOver()) {
        if (menuTapped_ && phaseFrames_ < kRetapAfter) return released();
        eng::SceneObject* screen = gc->defeatScreen.get();
        if (screen && tap(screen->find("Menu"))) {
            menuTapped_ = true;
            phaseFrames_ = 0;
            return tapping();
        }
        return released();
    }
    // Steer into the hazard below: through the gap of the platform the ball stands on, then
    // over the hazard while the ball falls.
    if (wantsToLose() && !gc->gameOver && !gc->gameWin && gc->playerFall && !gc->justRevived && in.held()) {
        const app::BotView view = pilot_->observe();
        const app::BotHazard* target = view.valid && view.moving ? view.hazardBelow() : nullptr;
        if (target && view.ball.y - target->pos.y < kSeekRange) {
            const int support = view.support();
            const float x = support >= 0 ? view.platforms[static_cast<size_t>(support)].pos.x
                                         : std::clamp(target->pos.x, -kShaftHalf, kShaftHalf);
            in.pointer = pilot_->screenPoint(x, view.ball.y);
            deliberate_ = true;
        }
    }
    return in;
}

eng::InputFrame SoakDriver::menuInput() {
    if (route_ == Route::Play) {
        eng::InputFrame in = pilot_->decide();
        if (in.held() && !last_.held()) ++tally_.playStarts;
        return in;
    }
    if (sceneFrames_ < kMenuSettle || phaseFrames_ < kWaitBeforeTap) return released();
    if (menuStep_ == 0) {
        if (tap(world_.find("Canvas/Main Menu/Level Map"))) {
            menuStep_ = 1;
            phaseFrames_ = 0;
            return tapping();
        }
        return released();
    }
    if (menuStep_ == 1) {
        // One of the open levels that a finger can reach on the map as it shows.
        std::vector<eng::SceneObject*> open;
        for (int n = 1; n <= levelCount_; ++n) {
            eng::SceneObject* b = world_.find("Canvas/Level Map/Level " + std::to_string(n) + "/Button");
            if (b && b->activeInHierarchy()) open.push_back(b);
        }
        std::shuffle(open.begin(), open.end(), choices_);
        for (eng::SceneObject* b : open) {
            if (tap(b)) {
                menuStep_ = 2;
                phaseFrames_ = 0;
                ++tally_.mapStarts;
                return tapping();
            }
        }
        // Nothing reachable: back to Play.
        route_ = Route::Play;
        app::BotPilot::Options o;
        pilot_ = std::make_unique<app::BotPilot>(world_, o);
        return released();
    }
    // A level tap that did not start the level: try the map again.
    if (phaseFrames_ > kRetapAfter) {
        menuStep_ = 1;
        phaseFrames_ = 0;
    }
    return released();
}

eng::InputFrame SoakDriver::decide() {
    runStarted_ = menuEntered_ = false;
    if (world_.sceneGeneration() != generation_ || !pilot_) enterScene();
    ++sceneFrames_;
    ++phaseFrames_;
    ++tally_.frames;
    eng::InputFrame in;
    if (tapLeft_ > 0) {
        in = tapping();
    } else if (!inLevel_ && route_ == Route::Map) {
        auto* ads = world_.service<eng::LocalAdService>();
        // An advert over the menu is the pilot's to watch and close.
        in = ads && ads->isShowing() ? pilot_->decide() : menuInput();
    } else {
        in = inLevel_ ? levelInput() : menuInput();
    }
    last_ = in;
    return in;
}

}  // namespace soak
