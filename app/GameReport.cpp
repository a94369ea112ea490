/*
 * Samples the running level once a frame into a histogram of platforms in view and a count of
 * drops, then writes both, with the run's own flags and counters, into a JSON object.
 * RunWatch::afterFrame gathers and the two addGameReport overloads write, the longer calling the
 * shorter first. All three work through the shared GameControl instance and do nothing unless it
 * belongs to the world they were given, so a report made without such a controller stays as it
 * was.
 */
#include "app/GameReport.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "game/run/GameControl.h"
#include "game/run/Ground.h"

namespace app {

void RunWatch::reset(const GameControl* gc) {
    control_ = gc;
    inView_.fill(0);
    drops_ = 0;
    platforms_.clear();
}

void RunWatch::afterFrame(eng::World& world) {
    GameControl* gc = GameControl::instance.get();
    if (!gc || gc->sceneObject().world() != &world) return;
    // This must come before the drop pass: handles kept from the former run that no longer resolve
    // would be counted as drops of the new one.
    if (gc != control_) reset(gc);

    // Drops: platforms seen before that no longer exist. Only the ball entering a platform's
    // trigger destroys it while the scene lives.
    size_t kept = 0;
    // Compacts in place: kept never passes the element being read, so no live handle is
    // overwritten before it has been looked at.
    for (const eng::ObjectHandle& h : platforms_) {
        if (h.get()) platforms_[kept++] = h;
        else ++drops_;
    }
    platforms_.resize(kept);

    // The visible world rectangle: the main camera's height, the screen's (or play column's)
    // width. A platform is in view when its gap (the object's origin) is on the screen.
    eng::Camera* cam = eng::Camera::main(world);
    const eng::Screen* screen = world.service<eng::Screen>();
    // These stand when there is no camera: 5 * 9 / 16 = 2.8125.
    float cy = 0.0f, half = 5.0f, halfW = 2.8125f;
    if (cam) {
        cy = cam->sceneObject().transform().position().y;
        half = cam->orthographicSize;
        if (screen && screen->height > 0) {
            // With half = 5, a 1920x1080 screen would give 8.89 and is cut to 2.8125; a 400x960
            // one keeps its 2.08.
            halfW = std::min(half * static_cast<float>(screen->width) / static_cast<float>(screen->height),
                             half * 9.0f / 16.0f);
        }
    }
    int visible = 0;
    seenNow_.clear();
    // The lambda takes itself as a parameter to recurse. A destroyed object ends the walk of its
    // branch, while an inactive one is left uncounted but its children are still visited.
    auto visit = [&](auto& self, eng::SceneObject& o) -> void {
        if (o.isDestroyed()) return;
        if (o.activeSelf() && o.getComponent<Ground>()) {
            seenNow_.push_back(o.handle());
            const eng::Vec3 p = o.transform().position();
            if (std::fabs(p.y - cy) <= half && std::fabs(p.x) <= halfW) ++visible;
        }
        for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    for (size_t i = 0; i < world.rootCount(); ++i) visit(visit, *world.root(i));
    for (const eng::ObjectHandle& h : seenNow_) {
        if (std::find(platforms_.begin(), platforms_.end(), h) == platforms_.end()) platforms_.push_back(h);
    }

    // The clamp keeps the index inside the array: 15 visible platforms count in bucket 12.
    if (gc->playerFall && !gc->gameOver && !gc->gameWin) ++inView_[static_cast<size_t>(std::min(visible, kTop))];
}

int RunWatch::medianInView() const {
    long total = 0;
    for (long n : inView_) total += n;
    if (total == 0) return -1;
    long below = 0;
    // Gives the lower median: two frames with 1 platform and two with 3 return 1, as 2 * 2 >= 4
    // already holds there.
    for (int k = 0; k <= kTop; ++k) {
        below += inView_[static_cast<size_t>(k)];
        if (2 * below >= total) return k;
    }
    return kTop;
}

void RunWatch::report(nlohmann::json& out) const {
    long total = 0;
    for (long n : inView_) total += n;
    // Both ends are included; with no frames the share is 0 rather than a division by zero.
    auto share = [&](int from, int to) {
        long n = 0;
        for (int k = from; k <= to; ++k) n += inView_[static_cast<size_t>(k)];
        return total > 0 ? static_cast<double>(n) / static_cast<double>(total) : 0.0;
    };
    out["platformsInView"] = {{"frames", total},
                              {"share", {{"0", share(0, 0)}, {"1", share(1, 1)}, {"2", share(2, 2)},
                                         {"3+", share(3, kTop)}}},
                              {"median", medianInView()}};
    out["platformDrops"] = drops_;
}

void addGameReport(eng::World& world, nlohmann::json& report) {
    GameControl* gc = GameControl::instance.get();
    if (!gc || gc->sceneObject().world() != &world) return;
    report["playerFall"] = gc->playerFall;
    report["gameOver"] = gc->gameOver;
    report["gameWin"] = gc->gameWin;
    report["enterFinishCollider"] = gc->enterFinishCollider;
    report["score"] = gc->currentScore();
    report["distance"] = gc->currentDistance();
    // Where the ball is, so a run that lost it shows where it went.
    if (const eng::Rigidbody* body = gc->player.get()) {
        const eng::Vec3 p = body->transform().position();
        const eng::Vec2 v = body->velocity();
        report["ball"] = {{"x", p.x}, {"y", p.y}, {"vx", v.x}, {"vy", v.y}};
    }
    if (const eng::SceneObject* finish = gc->finishGround.get()) report["finishY"] = finish->transform().position().y;
}

void addGameReport(eng::World& world, const RunWatch& watch, nlohmann::json& report) {
    addGameReport(world, report);
    GameControl* gc = GameControl::instance.get();
    if (gc && gc->sceneObject().world() == &world) watch.report(report);
}

}  // namespace app
