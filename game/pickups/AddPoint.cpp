/*
 * Reacts to the ball entering the trigger by passing score and position to the run controller,
 * then destroys the coin's object.
 */
#include "game/pickups/AddPoint.h"

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(AddPoint, [](auto& t) {
    t.field("Score", &AddPoint::Score);
    t.field("coinParticle", &AddPoint::coinParticle);
    t.field("coinPosition", &AddPoint::coinPosition);
});

void AddPoint::onTriggerEnter(eng::Collider& other) {
    if (!enteredByBall(other)) return;
    GameControl* gc = GameControl::instance.get();
    // Leaves before anything changes, so without a run controller the coin stays in place.
    if (!gc) return;
    gc->PlayerScored(Score);
    // Taken while the object still exists, since the effect needs the spot.
    coinPosition = transform().position().xy();
    gc->coinCollect(coinPosition);
    world().destroy(sceneObject());
}
