// Moving traps: the horizontal one patrols between the screen's edges through the camera, the
// diagonal one between x = -3 and 3; both turn on the boundary itself and are not clamped back
// after a long frame.
#include <gtest/gtest.h>

#include "game/pickups/DiagonalMovingTrap.h"
#include "game/pickups/MovingTrap.h"
#include "pickups_fixture.h"

namespace {

using pickups_test::LevelFixture;

class TrapTest : public LevelFixture {
protected:
    // Creates a trap with no collider or body, so only its own component moves it. Callers set
    // speed and direction on the returned reference before running the first frame.
    template <class T>
    T& loadWithTrap(eng::Vec3 at) {
        T* trap = nullptr;
        loadLevel(1, [&](eng::World& w) {
            auto& o = w.createObject("Trap");
            o.transform().setPosition(at);
            trap = &o.addComponent<T>();
        });
        return *trap;
    }
    static eng::Vec3 pos(const eng::Component& c) { return c.transform().position(); }
};

TEST_F(TrapTest, HorizontalBoundariesAreTheScreenEdgesAtStart) {
    // The boundaries are checked without running a frame, so they must be set by the time
    // loadLevel returns.
    MovingTrap& trap = loadWithTrap<MovingTrap>({0, 0, 0});
    // 540 x 960 with a half-height of 5: 5.625 units wide.
    EXPECT_NEAR(trap.leftScreenBoundary, -2.8125f, 1e-4f);
    EXPECT_NEAR(trap.rightScreenBoundary, 2.8125f, 1e-4f);
}

TEST_F(TrapTest, WiderScreenWidensTheHorizontalRangeButNotTheDiagonal) {
    // Must come before the load, because the horizontal trap works out its boundaries at start. A
    // square screen with a half-height of 5 also has a half-width of 5.
    screen.setSize(960, 960);
    MovingTrap* flat = nullptr;
    DiagonalMovingTrap* diagonal = nullptr;
    loadLevel(1, [&](eng::World& w) {
        flat = &w.createObject("Flat").addComponent<MovingTrap>();
        diagonal = &w.createObject("Diagonal").addComponent<DiagonalMovingTrap>();
        diagonal->leftScreenBoundary = -9.0f;  // scene values are replaced at start
    });
    EXPECT_NEAR(flat->leftScreenBoundary, -5.0f, 1e-4f);
    EXPECT_NEAR(flat->rightScreenBoundary, 5.0f, 1e-4f);
    EXPECT_EQ(diagonal->leftScreenBoundary, -3.0f);
    EXPECT_EQ(diagonal->rightScreenBoundary, 3.0f);
}

// One frame of patrol: at speed 2 a frame of 0.02 s moves the trap 0.04, and the sign of
// expectedDx shows the direction after any turn.
struct PatrolCase {
    const char* name;
    float startX;
    bool startRight;
    float expectedDx;  // per frame of 0.02 s at speed 2
    bool endRight;
};

class HorizontalPatrolTest : public TrapTest, public ::testing::WithParamInterface<PatrolCase> {};

TEST_P(HorizontalPatrolTest, OneFrame) {
    const PatrolCase c = GetParam();
    MovingTrap& trap = loadWithTrap<MovingTrap>({c.startX, 1.5f, 0.25f});
    trap.speedX = 2.0f;
    trap.movingRight = c.startRight;
    frames(1);
    EXPECT_NEAR(pos(trap).x, c.startX + c.expectedDx, 1e-5f);
    // Height and depth are compared exactly, since the horizontal trap must hand them back
    // untouched.
    EXPECT_EQ(pos(trap).y, 1.5f);
    EXPECT_EQ(pos(trap).z, 0.25f);
    EXPECT_EQ(trap.movingRight, c.endRight);
}

// The direction is settled before the step, so a trap on the edge already moves inwards in the
// same frame: 2.8125 becomes 2.7725. One beyond it walks back from where it is, from 4 to 3.96,
// with no jump to the edge.
INSTANTIATE_TEST_SUITE_P(Edges, HorizontalPatrolTest,
                         ::testing::Values(PatrolCase{"middleRight", 0.0f, true, 0.04f, true},
                                           PatrolCase{"middleLeft", 0.0f, false, -0.04f, false},
                                           PatrolCase{"onRightEdge", 2.8125f, true, -0.04f, false},
                                           PatrolCase{"beyondRight", 4.0f, true, -0.04f, false},
                                           PatrolCase{"onLeftEdge", -2.8125f, false, 0.04f, true},
                                           PatrolCase{"beyondLeft", -4.0f, false, 0.04f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrapTest, SwitchedOffTrapStaysPut) {
    // It starts beyond the right edge, where a running trap would turn at once, so the unchanged
    // direction shows that the boundary check is off as well.
    MovingTrap& trap = loadWithTrap<MovingTrap>({4.0f, 0, 0});
    trap.speedX = 2.0f;
    trap.movingTrap = false;
    frames(10);
    EXPECT_EQ(pos(trap).x, 4.0f);
    EXPECT_TRUE(trap.movingRight);
}

TEST_F(TrapTest, LongFrameOvershootsThenTurnsFromWhereItIs) {
    MovingTrap& trap = loadWithTrap<MovingTrap>({2.7f, 0, 0});
    trap.speedX = 3.0f;
    // At 2.7 the trap is still inside the edge of 2.8125 when the frame begins, so it keeps its
    // direction and takes the full step to 3.6. The turn comes in the next frame, which steps back
    // 0.06 to 3.54.
    world.frame(0.3f);  // 0.9 units: well past the edge
    EXPECT_NEAR(pos(trap).x, 3.6f, 1e-4f);
    EXPECT_TRUE(trap.movingRight);
    frames(1);
    EXPECT_NEAR(pos(trap).x, 3.6f - 0.06f, 1e-4f);
    EXPECT_FALSE(trap.movingRight);
}

// The trap must start from its current height each frame; writing back a remembered one would undo
// the lift.
TEST_F(TrapTest, LeavesOtherMovementOfYAlone) {
    MovingTrap& trap = loadWithTrap<MovingTrap>({0, 0, 0});
    trap.speedX = 1.0f;
    for (int i = 1; i <= 5; ++i) {
        // Something else (the scrolling world) lifts it each frame.
        trap.transform().setPosition(eng::Vec3{pos(trap).x, pos(trap).y + 0.5f, 0});
        frames(1);
        EXPECT_NEAR(pos(trap).y, 0.5f * i, 1e-5f);
    }
    // Five frames of 0.02 s at speed 1 add up to 0.1.
    EXPECT_NEAR(pos(trap).x, 0.1f, 1e-5f);
}

// The two flags choose the diagonal, and dx and dy are the movement expected in one frame, after
// any turn.
struct DiagonalCase {
    const char* name;
    bool rightTop, rightBottom;
    float startX;
    bool startRight;
    float dx, dy;  // per frame of 0.02 s at speed 2
    bool endRight;
};

// Takes the loader and the position helper from TrapTest and adds the case as a parameter.
class DiagonalPatrolTest : public TrapTest, public ::testing::WithParamInterface<DiagonalCase> {};

TEST_P(DiagonalPatrolTest, OneFrame) {
    const DiagonalCase c = GetParam();
    DiagonalMovingTrap& trap = loadWithTrap<DiagonalMovingTrap>({c.startX, 1.0f, 0.0f});
    trap.speedXY = 2.0f;
    trap.diagonalMovingTrapRightTop = c.rightTop;
    trap.diagonalMovingTrapRightBottom = c.rightBottom;
    trap.movingRight = c.startRight;
    frames(1);
    EXPECT_NEAR(pos(trap).x, c.startX + c.dx, 1e-5f);
    EXPECT_NEAR(pos(trap).y, 1.0f + c.dy, 1e-5f);
    EXPECT_EQ(pos(trap).z, 0.0f);
    EXPECT_EQ(trap.movingRight, c.endRight);
}

// Each flag adds its own step of 0.04 across and 0.04 up or down. With both set, the vertical
// parts cancel and the horizontal ones add up to 0.08; with neither, the trap stands still. Moving
// left reverses both axes, so at x = 3 a rising trap turns and goes down to the left.
INSTANTIATE_TEST_SUITE_P(
    Flags, DiagonalPatrolTest,
    ::testing::Values(
        DiagonalCase{"risingRight", true, false, 0.0f, true, 0.04f, 0.04f, true},
        DiagonalCase{"risingLeft", true, false, 0.0f, false, -0.04f, -0.04f, false},
        DiagonalCase{"fallingRight", false, true, 0.0f, true, 0.04f, -0.04f, true},
        DiagonalCase{"fallingLeft", false, true, 0.0f, false, -0.04f, 0.04f, false},
        DiagonalCase{"bothCancelVertically", true, true, 0.0f, true, 0.08f, 0.0f, true},
        DiagonalCase{"neither", false, false, 0.0f, true, 0.0f, 0.0f, true},
        DiagonalCase{"turnsAtThree", true, false, 3.0f, true, -0.04f, -0.04f, false},
        DiagonalCase{"turnsAtMinusThree", false, true, -3.0f, false, 0.04f, -0.04f, true},
        DiagonalCase{"beyondRight", false, true, 3.5f, true, -0.04f, 0.04f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrapTest, DiagonalSweepsTheSameSegmentBackAndForth) {
    DiagonalMovingTrap& trap = loadWithTrap<DiagonalMovingTrap>({0.0f, 0.0f, 0.0f});
    trap.speedXY = 5.0f;
    float minX = 0, maxX = 0;
    // A frame at speed 5 moves 0.1 along x, so 400 frames cover 40 units, about three full trips
    // between -3 and 3.
    for (int i = 0; i < 400; ++i) {
        frames(1);
        // On the rising diagonal through the start: y stays equal to x.
        ASSERT_NEAR(pos(trap).y, pos(trap).x, 1e-3f);
        minX = std::min(minX, pos(trap).x);
        maxX = std::max(maxX, pos(trap).x);
    }
    // The trap turns only in the frame after it reaches the boundary, so it may overshoot by up to
    // one step of 0.1; the tolerance leaves a little room above that.
    EXPECT_NEAR(maxX, 3.0f, 0.11f);
    EXPECT_NEAR(minX, -3.0f, 0.11f);
}

}  // namespace
