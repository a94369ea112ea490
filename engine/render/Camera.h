#pragma once
// An orthographic camera. It sits at its object's position (the level camera at z -10) and shows
// 2 x orthographicSize world units of height; the width follows the screen's aspect.
//
// Screen coordinates are pixels, origin at the bottom-left corner, y up. The screen size comes
// from the world's Screen service (540 x 960 when there is none).
//
// Play column: with `maxAspect` above 0 the camera shows its world in a centred column at most
// that wide for its height (a portrait 9:16 column is 0.5625); on a narrower screen the column is
// the whole screen. The world is drawn inside the column only, and the rest of the screen shows
// the background layer (see RenderSystem). The conversions keep the screen's pixels (the column
// is centred, so the screen's centre is the camera's), and column() tells where the column's
// edges lie, so whatever must stay inside the visible world (walls, spawns) measures those.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace eng {

class World;

class Camera : public Component {
public:
    float orthographicSize = 5.0f;   // half the visible height, world units
    Color backgroundColor = Color::hex(0x1B2A6B);
    float maxAspect = 0.0f;          // widest width / height of the column; 0: the whole screen

    // Screen pixels per world unit.
    float pixelsPerUnit() const;
    int screenWidth() const;
    int screenHeight() const;
    // Visible world size (width, height): the column's.
    Vec2 viewSize() const;
    // The column in screen pixels (the whole screen when maxAspect is 0 or the screen is
    // narrower than it).
    Rect column() const;
    static Rect columnFor(float maxAspect, float screenWidth, float screenHeight);

    // The world point under a screen pixel; its z is the camera's z plus depth.
    Vec3 screenToWorld(Vec2 screenPx, float depth = 0.0f) const;
    // The screen pixel a world point lands on; z is the point's distance in front of the camera.
    Vec3 worldToScreen(Vec3 worldPoint) const;

    // The main camera: the first active camera tagged "MainCamera", else the first active one.
    static Camera* main(World& world);
    // The same among these roots (a scene built but not swapped in yet).
    static Camera* mainAmong(const std::vector<SceneObject*>& roots);

    // Screen size used when the world has no Screen service.
    static constexpr int kDefaultScreenWidth = 540;
    static constexpr int kDefaultScreenHeight = 960;
};

}  // namespace eng
