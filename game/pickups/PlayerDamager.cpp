/*
 * Decides what the ball's touch does from the run controller's state: break this object, let the
 * ball through, or report its death at its position.
 */
#include "game/pickups/PlayerDamager.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(PlayerDamager,
                       [](auto& t) { t.field("playerPosition", &PlayerDamager::playerPosition); });

void PlayerDamager::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    if (!gc) return;
    // Tested before the shield, so with both running the damager breaks instead of being passed
    // through.
    if (gc->lightningAbility) {
        gc->createIceSpikeBreakingParticle(transform().position().xy());
        world().destroy(sceneObject());
        return;
    }
    if (gc->shieldAbility || gc->justRevived) return;
    playerPosition = other.transform().position().xy();
    gc->playerDead(playerPosition);
}
