#pragma once
// Base of components drawn in the world (sprite renderers, particle effects). The render system
// gathers every active, enabled Renderable each frame, sorts them by (sortingLayer,
// orderInLayer, z: farther first) and asks each to draw through the main camera.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Camera;
class Renderer;
class SpriteCache;

// Named sorting layers; any integer works too (scene files may give a name or a number).
enum class SortingLayer : int {
    Background = -100,
    Default = 0,
    Foreground = 100,
    UI = 200,
};

// What a Renderable needs to put itself on screen.
struct WorldView {
    const Camera* camera = nullptr;
    Vec2 cameraPosition;
    float pixelsPerUnit = 1.0f;  // screen pixels per world unit
    Vec2 screenSize;
    Renderer* renderer = nullptr;
    SpriteCache* sprites = nullptr;

    Vec2 toScreen(Vec2 world) const {
        return {(world.x - cameraPosition.x) * pixelsPerUnit + screenSize.x * 0.5f,
                (world.y - cameraPosition.y) * pixelsPerUnit + screenSize.y * 0.5f};
    }
};

class Renderable : public Component {
public:
    SortingLayer sortingLayer = SortingLayer::Default;
    int orderInLayer = 0;

    // Draws through the view. Returns the number of sprites/particles drawn (for the stats).
    virtual int draw(const WorldView& view) = 0;
    // Asks the view's sprite cache for what draw() would use through this view, drawing
    // nothing: a scene not yet shown gets its images ready. Like a draw, it may note the size
    // asked for (a sprite that animates behind a cover then snaps to steps as when drawn).
    virtual void prepare(const WorldView& view) { (void)view; }
    // The texture the draw will mostly use (lets the sorter keep equal keys of one texture
    // together so they batch). Null if unknown.
    virtual const void* batchKey() const { return nullptr; }
};

}  // namespace eng
