// The camera's screen/world conversions and the main-camera lookup.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace {

using eng::Vec2;
using eng::Vec3;

// Checks the camera's arithmetic between pixels and world units, and which camera the main lookup
// returns, without drawing anything. The fixture registers its Screen as a service of the World,
// and cameras added through addCamera take their size from it, so a later setSize changes what an
// existing camera reports. Screen pixels start at the bottom left with y upwards, and
// orthographicSize is half the visible height in world units.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { world.setService<eng::Screen>(&screen); }
    eng::Camera& addCamera(const char* name, Vec3 pos, const char* tag = "Untagged") {
        auto& o = world.createObject(name);
        o.tag = tag;
        o.transform().setPosition(pos);
        return o.addComponent<eng::Camera>();
    }
    // Declared before world so that it is destroyed after it: the world is given a pointer to this
    // object.
    eng::Screen screen;
    eng::World world;
};

TEST_F(CameraTest, ConversionsMatchTheHalfHeightAndRoundTrip) {
    struct Case {
        int w, h;
        float size;
        Vec3 pos;
    };
    const Case cases[] = {
        {540, 960, 5.0f, {0, 0, -10}},
        {1080, 1920, 5.0f, {2, -7, -10}},
        {720, 1280, 3.0f, {-1.5f, 40, -10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " size " << c.size);
        screen.setSize(c.w, c.h);
        auto& cam = addCamera("cam", c.pos);
        cam.orthographicSize = c.size;
        EXPECT_EQ(cam.screenWidth(), c.w);
        EXPECT_EQ(cam.screenHeight(), c.h);
        // Bottom-left and top-right corners are half the view away from the camera.
        const Vec3 bl = cam.screenToWorld({0, 0});
        const Vec3 tr = cam.screenToWorld({static_cast<float>(c.w), static_cast<float>(c.h)});
        EXPECT_NEAR(tr.y - bl.y, 2 * c.size, 1e-4f);
        // The multiplication starts with a float, so no integer division drops the fraction: 2 * 5
        // * 540 / 960 = 5.625 units across.
        EXPECT_NEAR(tr.x - bl.x, 2 * c.size * c.w / c.h, 1e-4f);
        EXPECT_NEAR(bl.y, c.pos.y - c.size, 1e-4f);
        EXPECT_NEAR(bl.z, c.pos.z, 1e-6f);
        EXPECT_NEAR(cam.viewSize().y, 2 * c.size, 1e-5f);
        // The second argument is the distance in front of the camera: from z = -10, a distance of
        // 10 lands on z = 0. Without it, the point stays at the camera's own z, as bl shows.
        const Vec3 centre = cam.screenToWorld({c.w * 0.5f, c.h * 0.5f}, 10.0f);
        EXPECT_NEAR(centre.x, c.pos.x, 1e-4f);
        EXPECT_NEAR(centre.y, c.pos.y, 1e-4f);
        EXPECT_NEAR(centre.z, 0.0f, 1e-6f);
        for (Vec2 px : {Vec2{0, 0}, Vec2{13, 900}, Vec2{c.w - 1.0f, 3}, Vec2{c.w * 0.3f, c.h * 0.8f}}) {
            const Vec3 back = cam.worldToScreen(cam.screenToWorld(px, 10.0f));
            EXPECT_NEAR(back.x, px.x, 1e-2f);
            EXPECT_NEAR(back.y, px.y, 1e-2f);
            EXPECT_NEAR(back.z, 10.0f, 1e-4f);
        }
        // Each case adds its own camera, so this one goes before the next is made. cam must not be
        // used after this.
        world.destroy(cam.sceneObject());
        world.frame(1.0f / 60.0f);
    }
}

// Nothing is set here, so the defaults count: 960 pixels over 10 units make 96 per unit, and 540 /
// 96 = 5.625 units across, half of which is 2.8125.
TEST_F(CameraTest, LevelCameraShowsTenUnitsAndAThinShaft) {
    auto& cam = addCamera("cam", {0, 0, -10});
    EXPECT_NEAR(cam.pixelsPerUnit(), 96.0f, 1e-4f);
    EXPECT_NEAR(cam.viewSize().x, 5.625f, 1e-4f);
    const Vec3 right = cam.screenToWorld({540, 0});
    EXPECT_NEAR(right.x, 2.8125f, 1e-4f);
    EXPECT_NEAR(right.y, -5.0f, 1e-4f);
    const Vec3 top = cam.worldToScreen({0, 5, 0});
    EXPECT_NEAR(top.y, 960.0f, 1e-3f);
}

TEST_F(CameraTest, WithoutAScreenServiceThePortraitDefaultIsUsed) {
    world.setService<eng::Screen>(nullptr);
    auto& cam = addCamera("cam", {0, 0, -10});
    EXPECT_EQ(cam.screenWidth(), 540);
    EXPECT_EQ(cam.screenHeight(), 960);
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndSkipsInactiveOnes) {
    EXPECT_EQ(eng::Camera::main(world), nullptr);
    auto& first = addCamera("first", {0, 0, -10});
    EXPECT_EQ(eng::Camera::main(world), &first);
    auto& parent = world.createObject("rig");
    auto& tagged = world.createObject("main", &parent);
    tagged.tag = "MainCamera";
    auto& mainCam = tagged.addComponent<eng::Camera>();
    EXPECT_EQ(eng::Camera::main(world), &mainCam);
    // Switching off the parent is enough to take the tagged camera out of the lookup, though its
    // own object and component are still on.
    parent.setActive(false);
    EXPECT_EQ(eng::Camera::main(world), &first);
    parent.setActive(true);
    mainCam.setEnabled(false);
    EXPECT_EQ(eng::Camera::main(world), &first);
    mainCam.setEnabled(true);
    // No frame is run after this: a destroyed camera must drop out of the lookup at once.
    world.destroy(tagged);
    EXPECT_EQ(eng::Camera::main(world), &first);
}

}  // namespace

// A camera with a play column: the world's width is the column's, never the screen's, and the
// column is the whole screen on anything narrower than it.
TEST_F(CameraTest, PlayColumnCapsTheVisibleWidthAtEveryShape) {
    struct Case {
        int w, h;
        float width;    // world units shown across
        float columnX;  // the column's left edge, pixels
    };
    // The height is 10 units throughout, so the column is at most 10 * 0.5625 = 5.625 units wide.
    // At 768x1024 it takes 1024 * 0.5625 = 576 pixels, and half of the remaining 192 puts its left
    // edge at 96. At 1080x2400 the screen's own ratio is 0.45, below the cap, so 4.5 units show.
    const Case cases[] = {
        {540, 960, 5.625f, 0.0f},       // 9:16: the column is the screen
        {1080, 2400, 4.5f, 0.0f},       // 9:20: narrower, the whole screen
        {768, 1024, 5.625f, 96.0f},     // 3:4
        {1080, 1080, 5.625f, 236.25f},  // 1:1
        {1920, 1080, 5.625f, 656.25f},  // 16:9
        {2520, 1080, 5.625f, 956.25f},  // 21:9
    };
    auto& cam = addCamera("cam", {0, 0, -10});
    cam.maxAspect = 0.5625f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        screen.setSize(c.w, c.h);
        EXPECT_NEAR(cam.viewSize().x, c.width, 1e-4f);
        const eng::Rect col = cam.column();
        EXPECT_NEAR(col.x, c.columnX, 1e-3f);
        EXPECT_NEAR(col.x * 2.0f + col.width, static_cast<float>(c.w), 1e-3f) << "centred";
        // The column's edges are the shaft's edges in the world, around the camera's x.
        EXPECT_NEAR(cam.screenToWorld({col.x, 0}).x, -c.width * 0.5f, 1e-4f);
        EXPECT_NEAR(cam.screenToWorld({col.x + col.width, 0}).x, c.width * 0.5f, 1e-4f);
    }
    // The screen still has the size of the last case, so the new width is 10 * 2520 / 1080, about
    // 23.33 units.
    cam.maxAspect = 0.0f;  // no column: the whole 21:9 screen
    EXPECT_NEAR(cam.viewSize().x, 10.0f * 2520.0f / 1080.0f, 1e-3f);
}
