#include "game/run/ScrollingObject.h"

#include "engine/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(ScrollingObject, [](auto&) {});

void ScrollingObject::onSceneStart() { rb2d = getComponent<eng::Rigidbody>(); }

void ScrollingObject::onFrame() {
    eng::Rigidbody* body = rb2d.get();
    GameControl* gc = GameControl::instance.get();
    if (!body || !gc) return;
    // Written every frame, so anything else that touches this velocity lasts one frame at most.
    if (gc->gameOver) {
        body->setVelocity({0.0f, 0.0f});
    } else if (gc->playerFall) {
        body->setVelocity({0.0f, gc->scrollSpeed});
    } else {
        body->setVelocity({0.0f, 0.0f});
    }
}
