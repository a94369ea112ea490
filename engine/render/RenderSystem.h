#pragma once
// Draws a frame of a world: clears to the main camera's background colour, draws every world
// Renderable through the main camera in sorted order, then the overlays (UI canvases, the debug
// overlay, the advert overlay) in ascending order. Set it as a world service so components can
// register overlays: world.service<RenderSystem>().
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace eng {

class Renderable;
class World;

class RenderSystem {
public:
    using OverlayFn = std::function<void(Renderer&, World&)>;

    explicit RenderSystem(Renderer& renderer);

    // One frame: beginFrame, world, overlays, endFrame. The caller presents the window.
    void render(World& world);

    // Overlays draw after the world in ascending `order` (ties: the order they were added).
    // Returns an id for removeOverlay. Suggested orders: UI canvases 0..999 (canvas sort order),
    // debug overlay 10000, advert overlay 20000.
    int addOverlay(int order, OverlayFn fn);
    void removeOverlay(int id);

    Renderer& renderer() { return renderer_; }
    // Sprites still being rasterised in the background (a window only): what was drawn last
    // frame is not all on screen yet.
    bool spritesPending() const;
    // Counts of the last rendered frame.
    const RenderStats& stats() const { return renderer_.stats(); }
    // World sprite density of the last frame (screen pixels per world unit).
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Colour used when the world has no camera.
    Color fallbackBackground = Color::black();

private:
    struct Overlay {
        int id;
        int order;
        OverlayFn fn;
    };
    struct Item {
        Renderable* renderable;
        int layer;
        int order;
        float z;
        const void* key;
        int sequence;
    };
    void gather(World& world);

    Renderer& renderer_;
    std::vector<Overlay> overlays_;
    std::vector<Item> items_;
    std::vector<Renderable*> found_;
    int nextOverlayId_ = 1;
    bool overlaysDirty_ = false;
    float pixelsPerUnit_ = 0.0f;
};

}  // namespace eng
