#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <chrono>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Renderable.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/TextRenderer.h"

namespace eng {

namespace {

// Cached rasterisations nobody holds are dropped after this many frames.
constexpr uint64_t kSpriteKeepFrames = 600;

// hiddenToo: inactive objects as well (getting a scene ready).
void gatherRecursive(SceneObject& o, std::vector<Renderable*>& out, bool hiddenToo = false) {
    if ((!o.activeSelf() && !hiddenToo) || o.isDestroyed()) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        if (auto* r = dynamic_cast<Renderable*>(o.component(i)); r && r->enabled()) out.push_back(r);
    }
    for (size_t i = 0; i < o.childCount(); ++i) gatherRecursive(*o.child(i), out, hiddenToo);
}

}  // namespace

RenderSystem::RenderSystem(Renderer& renderer) : renderer_(renderer) {
    items_.reserve(512);
    found_.reserve(512);
}

int RenderSystem::addOverlay(int order, OverlayFn fn) {
    const int id = nextOverlayId_++;
    overlays_.push_back({id, order, std::move(fn)});
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return id;
}

void RenderSystem::removeOverlay(int id) {
    // Overlays may remove themselves while drawing: clear now, erase after the pass.
    for (auto& o : overlays_) {
        if (o.id == id) {
            o.fn = nullptr;
            overlaysDirty_ = true;
        }
    }
}

void RenderSystem::gather(World& world) {
    found_.clear();
    for (size_t i = 0; i < world.rootCount(); ++i) gatherRecursive(*world.root(i), found_);
    sortItems();
}

void RenderSystem::sortItems() {
    items_.clear();
    int seq = 0;
    for (Renderable* r : found_) {
        items_.push_back({r, static_cast<int>(r->sortingLayer), r->orderInLayer,
                          r->transform().position().z, r->batchKey(), seq++});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;  // farther from the camera first
        if (a.key != b.key) return a.key < b.key;
        return a.sequence < b.sequence;
    });
}

void RenderSystem::render(World& world) {
    // Textures of what finished rasterising, and text lines of a scene being got ready, within
    // this frame's budget, before anything asks.
    const auto start = std::chrono::steady_clock::now();
    renderer_.sprites().upload(SpriteCache::kUploadBudgetMs);
    if (!rasteriserSettled_ && renderer_.sprites().loads() > 0 && !renderer_.sprites().pending()) {
        // The first scene has every image it asked for: the player sees it now, and from here on
        // images are made one at a time beside the frames.
        renderer_.sprites().settleRasteriser();
        rasteriserSettled_ = true;
    }
    if (renderer_.text().preparing()) {
        const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        renderer_.text().makePrepared(SpriteCache::kUploadBudgetMs - spent);
    }
    Camera* cam = Camera::main(world);
    const Cover cover = coverQuery_ ? coverQuery_() : Cover{};
    renderer_.setShade(cover.shade);  // the UI puts it back to 1 where the veil would be drawn
    renderer_.beginFrame(cam ? cam->backgroundColor : fallbackBackground);
    int drawn = 0;
    const bool covered = cover.hidesWorld;
    if (cam && covered) {
        // Hidden behind what the overlays draw: nothing of it would reach a pixel.
        const WorldView view = viewOf(*cam);
        pixelsPerUnit_ = view.pixelsPerUnit;
        gather(world);
        for (const Item& it : items_) it.renderable->prepare(view);
    } else if (cam) {
        const WorldView view = viewOf(*cam);
        pixelsPerUnit_ = view.pixelsPerUnit;
        gather(world);
        const Rect column = cam->column();
        const bool margins = column.width + 0.5f < view.screenSize.x;
        if (margins) {
            // Beside the play column the background layer is shown again, enlarged about the
            // camera until it spans the screen, and dimmed, so the column reads as the playfield.
            WorldView wide = view;
            wide.pixelsPerUnit = view.pixelsPerUnit * view.screenSize.x / column.width;
            for (const Item& it : items_) {
                if (it.layer <= static_cast<int>(SortingLayer::Background)) it.renderable->draw(wide);
            }
            renderer_.fillRect({0.0f, 0.0f, column.x, view.screenSize.y}, Color{0.0f, 0.0f, 0.0f, 0.35f});
            renderer_.fillRect({column.x + column.width, 0.0f, view.screenSize.x - column.x - column.width,
                                view.screenSize.y},
                               Color{0.0f, 0.0f, 0.0f, 0.35f});
            renderer_.pushClip(column);
        }
        for (const Item& it : items_) drawn += it.renderable->draw(view);
        if (margins) renderer_.popClip();
    }
    if (auto* dd = world.service<DebugDraw>()) dd->draw(renderer_, world);
    for (size_t i = 0; i < overlays_.size(); ++i) {
        if (overlays_[i].fn) overlays_[i].fn(renderer_, world);
    }
    if (overlaysDirty_) {
        overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return !o.fn; }),
                        overlays_.end());
        overlaysDirty_ = false;
    }
    renderer_.currentStats().sprites = drawn;
    renderer_.endFrame();
    renderer_.sprites().nextFrame();
    renderer_.sprites().trim(kSpriteKeepFrames);
}

WorldView RenderSystem::viewOf(const Camera& cam) {
    WorldView view;
    view.camera = &cam;
    view.cameraPosition = cam.transform().position().xy();
    view.screenSize = renderer_.size();
    const float half = cam.orthographicSize > 1e-6f ? cam.orthographicSize : 1e-6f;
    view.pixelsPerUnit = view.screenSize.y / (2.0f * half);
    view.renderer = &renderer_;
    view.sprites = &renderer_.sprites();
    return view;
}

void RenderSystem::prepare(const std::vector<SceneObject*>& roots, bool hiddenToo) {
    Camera* cam = Camera::mainAmong(roots);
    if (!cam) return;
    const WorldView view = viewOf(*cam);
    found_.clear();
    for (SceneObject* r : roots) gatherRecursive(*r, found_, hiddenToo);
    sortItems();
    const Rect column = cam->column();
    if (column.width + 0.5f < view.screenSize.x) {
        // The background layer is also drawn enlarged beside the play column (see render()).
        WorldView wide = view;
        wide.pixelsPerUnit = view.pixelsPerUnit * view.screenSize.x / column.width;
        for (const Item& it : items_) {
            if (it.layer <= static_cast<int>(SortingLayer::Background)) it.renderable->prepare(wide);
        }
    }
    for (const Item& it : items_) it.renderable->prepare(view);
    found_.clear();
    items_.clear();
}

bool RenderSystem::spritesPending() const { return renderer_.sprites().pending(); }

bool RenderSystem::preparing() const { return renderer_.sprites().pending() || renderer_.text().preparing(); }

uint64_t RenderSystem::spriteTexturesMade() const { return renderer_.sprites().loads(); }

uint64_t RenderSystem::textLinesMade() const { return renderer_.text().texturesMade(); }

}  // namespace eng
