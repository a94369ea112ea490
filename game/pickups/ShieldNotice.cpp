#include "game/pickups/ShieldNotice.h"

#include "engine/reflect.h"
#include "game/run/GameControl.h"

ENG_REGISTER_COMPONENT(ShieldNotice, [](auto& t) {
    t.field("notice", &ShieldNotice::notice);
    t.field("seconds", &ShieldNotice::seconds);
});

void ShieldNotice::onSceneStart() {
    if (eng::SceneObject* n = notice.get()) n->setActive(false);
}

void ShieldNotice::onFrame() {
    eng::SceneObject* n = notice.get();
    GameControl* gc = GameControl::instance.get();
    if (!n || !gc) return;
    if (!shown_) {
        if (!gc->shieldAbility) return;
        shown_ = true;
        left_ = seconds;
        n->setActive(true);
        return;
    }
    if (left_ <= 0.0f) return;
    left_ -= world().time().delta;
    // It goes when its time is up, when the shield runs out or when the run ends.
    if (left_ <= 0.0f || !gc->shieldAbility || gc->gameOver || gc->gameWin) {
        left_ = 0.0f;
        n->setActive(false);
    }
}
