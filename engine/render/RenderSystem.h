#pragma once
// Draws a frame of a world: clears to the main camera's background colour, draws every world
// Renderable through the main camera in sorted order, then the overlays (UI canvases, the debug
// overlay, the advert overlay) in ascending order. Set it as a world service so components can
// register overlays: world.service<RenderSystem>().
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"

namespace eng {

class Camera;
class Renderable;
class SceneObject;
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
    // What the overlays will draw over the whole screen this frame.
    struct Cover {
        // An opaque picture hides all of the world: it is then not drawn, only asked for its
        // images (as prepare() does), so what it will show is still made.
        bool hidesWorld = false;
        // A black veil at alpha 1 - shade lies over everything drawn before it: the frame is
        // drawn darkened by `shade` up to the veil (Renderer::setShade), the veil itself not.
        float shade = 1.0f;
    };
    // Asked at the start of each frame.
    void setCoverQuery(std::function<Cover()> query) { coverQuery_ = std::move(query); }
    // Gets the images of a scene built but not swapped in ready (in the background, in a
    // window), for the view its own main camera will give: what its world sprites, hidden ones
    // included, will ask for through the cache. Draws nothing. The roots must be lent to the
    // world (World::lend). Without hiddenToo, only what shows as it stands (a first frame's).
    void prepare(const std::vector<SceneObject*>& roots, bool hiddenToo = true);
    // Sprites still being rasterised in the background (a window only): what was drawn last
    // frame is not all on screen yet.
    bool spritesPending() const;
    // Those, or text lines of a scene being got ready still to be made.
    bool preparing() const;
    // Sprite textures (rasterised images) and text line textures made so far.
    uint64_t spriteTexturesMade() const;
    uint64_t textLinesMade() const;
    // Counts of the last rendered frame.
    const RenderStats& stats() const { return renderer_.stats(); }
    // World sprite density of the last frame (screen pixels per world unit).
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Colour used when the world has no camera.
    Color fallbackBackground = Color::black();

private:
    bool rasteriserSettled_ = false;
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
    void sortItems();
    WorldView viewOf(const Camera& cam);

    Renderer& renderer_;
    std::vector<Overlay> overlays_;
    std::function<Cover()> coverQuery_;
    std::vector<Item> items_;
    std::vector<Renderable*> found_;
    int nextOverlayId_ = 1;
    bool overlaysDirty_ = false;
    float pixelsPerUnit_ = 0.0f;
};

}  // namespace eng
