/*
 * Patrols horizontally between two world x values derived from the camera's play column. The
 * boundaries are measured at scene start and again when the screen's change count differs from the
 * one last seen; patrolDirection then picks the direction each frame.
 */
#include "game/pickups/MovingTrap.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"

ENG_REGISTER_COMPONENT(MovingTrap, [](auto& t) {
    t.field("player", &MovingTrap::player);
    t.field("speedX", &MovingTrap::speedX);
    t.field("movingTrap", &MovingTrap::movingTrap);
    t.field("movingRight", &MovingTrap::movingRight);
    t.field("leftScreenBoundary", &MovingTrap::leftScreenBoundary);
    t.field("rightScreenBoundary", &MovingTrap::rightScreenBoundary);
});

void MovingTrap::onSceneStart() { measureBoundaries(); }

void MovingTrap::measureBoundaries() {
    eng::Camera* camera = eng::Camera::main(world());
    if (!camera) return;
    // The patrol turns at the play column's edges, where the walls stand.
    const eng::Rect column = camera->column();
    leftScreenBoundary = camera->screenToWorld(eng::Vec2{column.x, 0.0f}).x;
    rightScreenBoundary = camera->screenToWorld(eng::Vec2{column.x + column.width, 0.0f}).x;
    // Recorded only after a successful measurement: if a change is noticed while there is no
    // camera, the old count stays and onFrame tries again next frame.
    if (const eng::Screen* screen = world().service<eng::Screen>()) seenScreenChange_ = screen->changeCount;
}

void MovingTrap::onFrame() {
    // Comes before the movingTrap test, so a trap standing still keeps its boundaries current too.
    if (const eng::Screen* screen = world().service<eng::Screen>(); screen && screen->changeCount != seenScreenChange_) {
        measureBoundaries();
    }
    if (!movingTrap) return;
    const eng::Vec3 p = transform().position();
    const float dirX = patrolDirection(p.x, leftScreenBoundary, rightScreenBoundary, movingRight);
    transform().setPosition(eng::Vec3{p.x + dirX * speedX * world().time().delta, p.y, p.z});
}
