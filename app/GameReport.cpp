#include "app/GameReport.h"

#include <nlohmann/json.hpp>

#include "game/run/GameControl.h"

namespace app {

void addGameReport(eng::World& world, nlohmann::json& report) {
    GameControl* gc = GameControl::instance.get();
    if (!gc || gc->sceneObject().world() != &world) return;
    report["playerFall"] = gc->playerFall;
    report["gameOver"] = gc->gameOver;
    report["gameWin"] = gc->gameWin;
    report["score"] = gc->currentScore();
    report["distance"] = gc->currentDistance();
}

}  // namespace app
