/*
 * Moves a trap along a diagonal by stepping x and y by equal amounts each frame. Either flag, or
 * both, calls the shared step, which asks patrolDirection for the horizontal direction and so
 * keeps movingRight up to date.
 */
#include "game/pickups/DiagonalMovingTrap.h"

#include "engine/core.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "game/pickups/PickupCommon.h"

ENG_REGISTER_COMPONENT(DiagonalMovingTrap, [](auto& t) {
    t.field("speedXY", &DiagonalMovingTrap::speedXY);
    t.field("diagonalMovingTrapRightTop", &DiagonalMovingTrap::diagonalMovingTrapRightTop);
    t.field("diagonalMovingTrapRightBottom", &DiagonalMovingTrap::diagonalMovingTrapRightBottom);
    t.field("movingRight", &DiagonalMovingTrap::movingRight);
    t.field("leftScreenBoundary", &DiagonalMovingTrap::leftScreenBoundary);
    t.field("rightScreenBoundary", &DiagonalMovingTrap::rightScreenBoundary);
});

void DiagonalMovingTrap::onSceneStart() {
    // Fixed turning points, whatever the screen.
    leftScreenBoundary = -3.0f;
    rightScreenBoundary = 3.0f;
}

void DiagonalMovingTrap::onFrame() {
    if (diagonalMovingTrapRightTop) step(1.0f);
    if (diagonalMovingTrapRightBottom) step(-1.0f);
}

void DiagonalMovingTrap::step(float ySign) {
    const eng::Vec3 p = transform().position();
    const float dirX = patrolDirection(p.x, leftScreenBoundary, rightScreenBoundary, movingRight);
    const float d = speedXY * world().time().delta;
    // Multiplying y by dirX as well makes the trap retrace its line. With d = 0.1 and ySign = -1
    // it moves (+0.1, -0.1) going right and (-0.1, +0.1) going left.
    transform().setPosition(eng::Vec3{p.x + dirX * d, p.y + dirX * ySign * d, p.z});
}
