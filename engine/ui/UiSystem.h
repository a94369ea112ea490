#pragma once
// Routes the primary pointer to UI elements and draws the canvases.
//
// Routing, once per frame in phase 1 (add this system after the Input system so it reads the
// frame's pointer): on a press, the topmost raycast target under the pointer is found (highest
// canvas sortOrder first, then the element drawn last: later siblings and deeper children are
// on top). From it, the nearest object up the hierarchy with a click handler (a Button, or a
// PointerHandler that handles clicks) gets onPointerDown, and later onPointerUp; if the
// release is over the same handler and no drag began, it gets onClick. The nearest object with
// a drag handler gets onDragBegin + onDrag once the pointer has moved kDragThreshold pixels
// from the press, onDrag on each later frame with movement, and onDragEnd on release. So a
// swiping panel behind its buttons gets the drag even when the press starts on a button, and
// the button still clicks when no drag happened.
//
// Raycast targets: Images and Texts with raycastTarget set, Buttons, and PointerHandlers.
// Inactive objects and subtrees under a CanvasGroup that blocks no raycasts or has alpha 0 are
// skipped. Events go to every enabled component of the chosen object. The Input service's own
// touch count and pointer are never filtered by the UI.
//
// Drawing: every root canvas in ascending sortOrder, each in hierarchy order (parents before
// children), after the world (attach() registers a RenderSystem overlay when there is one).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

class Button;
class Canvas;
class Component;
class UiPainter;
class World;

// One frame of the primary pointer, in screen pixels.
struct UiPointer {
    bool held = false;  // down at the end of the frame
    bool down = false;  // went down during the frame
    bool up = false;    // went up during the frame
    Vec2 position;
};

class UiSystem : public System {
public:
    static constexpr float kDragThreshold = 5.0f;

    // Joins the world as a system and as its UiSystem service.
    explicit UiSystem(World& world);
    // Does not leave the world or the render system (they may be gone already at teardown):
    // call uninstall() first if they go on running without this system.
    ~UiSystem() override;
    void uninstall();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    World& world() const { return world_; }
    float dragThreshold = kDragThreshold;

    // Where beginFrame reads the pointer from. Without one, the world's Input service (which
    // must come before this system in the world's system order).
    void setPointerSource(std::function<UiPointer()> source) { source_ = std::move(source); }

    void beginFrame(World& world) override;
    void sceneUnloaded(World& world) override;

    // Routes one frame of the pointer (beginFrame calls it with the source's state).
    void processPointer(const UiPointer& pointer);
    // The topmost raycast target under a screen point, or null.
    SceneObject* raycast(Vec2 screenPosition);
    // The button Space / Enter / pad A would press now: the topmost active, interactable button
    // marked main whose middle a tap would reach. Null when there is none.
    Button* mainButton();
    // Presses the main button (what a confirm key does); false when there is none.
    bool pressMainButton();
    // Whether the pointer is held on a UI element that handles it.
    bool pointerOnUi() const { return pressed_ && (pressTarget_ || dragTarget_); }
    bool dragging() const { return dragging_; }

    // Draws every canvas through the painter. After coverScreen() in the same frame, what the
    // cover hides is not painted, only asked for its images, and the veil is not painted: the
    // painter's shade goes back to 1 where it would have been.
    void draw(UiPainter& painter);
    // Finds the last graphic to be painted this frame that hides the whole screen (a fully
    // opaque picture over all of it, such as a loading screen's backdrop or a fader at full
    // black), and the last black veil over the whole screen above it (a fader part way
    // through its fade). The render system asks before drawing the world, and draws the frame
    // under the veil darkened instead of filling every pixel once more with the veil.
    RenderSystem::Cover coverScreen();
    // Paints the canvases among these roots (a scene built but not swapped in yet, lent to
    // the world), hidden panels included, through the attached render system's renderer in its
    // dry run: their images get asked for, nothing is drawn and no control changes. Nothing
    // without a render system. Without hiddenToo, only the panels that show as they stand.
    void prepare(const std::vector<SceneObject*>& roots, bool hiddenToo = true);
    // Registers the canvas overlay with the render system (order 0: after the world, under
    // the debug and advert overlays). Undone by detach() or uninstall().
    void attach(RenderSystem& renderSystem);
    void detach();

private:
    using Visit = std::function<bool(SceneObject&, const Rect& canvasRect, float scale,
                                     const CanvasGroup::Effect&)>;
    void collectCanvases();
    // hiddenToo: inactive objects as well (getting a scene ready).
    void collectCanvasesIn(SceneObject& o, bool hiddenToo = false);
    void sortCanvases();
    void walkCanvases(const Visit& visit, bool hiddenToo = false);
    void walk(SceneObject& o, const Rect& parentRect, float scale, CanvasGroup::Effect effect,
              bool isCanvasRoot, const Visit& visit, bool hiddenToo = false);
    void forEachCanvas(const Visit& visit);

    SceneObject* handlerFor(SceneObject* hit, bool drags) const;
    void deliver(ObjectHandle target, void (Component::*fn)(const PointerEvent&),
                 const PointerEvent& e);
    void press(Vec2 position);
    void move(Vec2 position);
    void release(Vec2 position);
    void reset();

    World& world_;
    std::function<UiPointer()> source_;
    std::vector<Canvas*> canvases_;
    RenderSystem* renderSystem_ = nullptr;
    int overlayId_ = 0;
    std::unique_ptr<UiPainter> painter_;  // on the render system's renderer
    long cover_ = -1;     // graphics before this one, in painting order, are hidden this frame
    long veil_ = -1;      // this graphic is drawn as the shade of what is under it
    bool coverSet_ = false;  // cover_ and veil_ hold for the next draw()

    bool lastHeld_ = false;
    bool keysUsed_ = false;
    struct MainCandidate {
        Button* button;
        Vec2 middle;
    };
    std::vector<MainCandidate> mainCandidates_;  // kept, so looking for the main button allocates once  // a confirm or steering key has been pressed: show the focus ring
    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 pressPosition_;
    Vec2 lastPosition_;
    ObjectHandle pressTarget_;
    ObjectHandle dragTarget_;
};

}  // namespace eng
