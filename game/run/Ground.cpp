#include "game/run/Ground.h"

#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/DropStreak.h"
#include "game/run/GameControl.h"
#include "game/run/Player.h"

ENG_REGISTER_COMPONENT(Ground, [](auto& t) { t.field("score", &Ground::score); });

void Ground::onTriggerEnter(eng::Collider& other) {
    if (!other.sceneObject().getComponent<Player>()) return;
    GameControl* gc = GameControl::instance.get();
    if (!gc) return;
    gc->playerFall = true;
    gc->PlayerScored(score);
    // The ball's streak of drops hears of it here: the platform is gone before the ball's own
    // side of the contact would be told.
    if (auto* streak = other.sceneObject().getComponent<DropStreak>()) streak->dropped();
    const eng::Vec3 p = transform().position();
    gc->createGroundParticle(p.x + 1.5f, p.y);
    gc->createGroundParticle(p.x - 1.5f, p.y);
    world().destroy(sceneObject());
}
