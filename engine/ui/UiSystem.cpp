/*
 * Finds the canvases in the world and walks their elements depth first, parents before children,
 * for pointer hits, drawing and the screen cover alike, so what is drawn last is also what a tap
 * reaches first. Once a frame the pointer state becomes press, drag, release and click calls on
 * components, aimed at handles kept from the press. Drawing happens in an overlay of the render
 * system, set up by attach. coverScreen numbers the graphics and leaves two of those numbers for
 * the next draw, which has to count in the same way.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiRenderer.h"

namespace eng {

// The world is given this object's raw address, both as a system and as a service, so it has to
// stay in place until uninstall.
UiSystem::UiSystem(World& world) : world_(world) {
    world_.addSystem(this);
    world_.setService<UiSystem>(this);
}

// Touches neither the world nor the render system: either may already be gone when the
// owner tears down. Owners that keep them running call uninstall() first.
UiSystem::~UiSystem() = default;

// Detaches while the render system can still be reached. The service is cleared only if it is
// still this one, so a UiSystem that has since taken its place stays registered.
void UiSystem::uninstall() {
    detach();
    world_.removeSystem(this);
    if (world_.service<UiSystem>() == this) world_.setService<UiSystem>(nullptr);
}

// ---------------------------------------------------------------- traversal

void UiSystem::collectCanvasesIn(SceneObject& o, bool hiddenToo) {
    if (o.isDestroyed() || (!o.activeSelf() && !hiddenToo)) return;
    if (auto* c = o.getComponent<Canvas>(); c && c->enabled()) {
        canvases_.push_back(c);
        return;  // canvases inside it draw as part of it
    }
    for (size_t i = 0; i < o.childCount(); ++i) collectCanvasesIn(*o.child(i), hiddenToo);
}

void UiSystem::collectCanvases() {
    canvases_.clear();
    for (size_t i = 0; i < world_.rootCount(); ++i) collectCanvasesIn(*world_.root(i));
    sortCanvases();
}

// The strict comparison keeps canvases of equal sortOrder in hierarchy order. With orders 0, 2, 1
// the last canvas is lifted out, 2 moves one place right and the result is 0, 1, 2.
void UiSystem::sortCanvases() {
    // A stable insertion sort: canvases are few, and std::stable_sort takes a heap buffer.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        size_t j = i;
        for (; j > 0 && c->sortOrder < canvases_[j - 1]->sortOrder; --j) canvases_[j] = canvases_[j - 1];
        canvases_[j] = c;
    }
}

// Calls visit on an object, then on its children, in the units of the canvas; scale takes those to
// pixels. A visitor that returns false skips the whole subtree. effect is passed by value, so what
// a group adds reaches its descendants but not its siblings.
void UiSystem::walk(SceneObject& o, const Rect& parentRect, float scale, CanvasGroup::Effect effect,
                    bool isCanvasRoot, const Visit& visit, bool hiddenToo) {
    if (o.isDestroyed() || (!o.activeSelf() && !hiddenToo)) return;
    Rect rect = parentRect;
    if (!isCanvasRoot) {
        // An object without a RectTransform passes its parent's rect on to its children. The
        // canvas root keeps the rect it was given.
        if (const auto* rt = o.getComponent<RectTransform>()) rect = rt->computeRect(parentRect);
    }
    effect = CanvasGroup::combine(effect, o);
    if (!visit(o, rect, scale, effect)) return;
    for (size_t i = 0; i < o.childCount(); ++i) {
        walk(*o.child(i), rect, scale, effect, false, visit, hiddenToo);
    }
}

void UiSystem::forEachCanvas(const Visit& visit) {
    collectCanvases();
    walkCanvases(visit);
}

// Walks canvases_ as it stands, so that prepare can fill it from roots of its own. forEachCanvas
// collects from the world first.
void UiSystem::walkCanvases(const Visit& visit, bool hiddenToo) {
    for (Canvas* c : canvases_) {
        SceneObject& root = c->sceneObject();
        // Groups above the canvas still count.
        CanvasGroup::Effect inherited;
        if (root.parent()) inherited = CanvasGroup::effectOn(*root.parent());
        walk(root, c->rect(), c->scaleFactor(), inherited, true, visit, hiddenToo);
    }
}

namespace {

bool isRaycastTarget(const SceneObject& o) {
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            if (g->raycastTarget) return true;
        } else if (auto* h = dynamic_cast<PointerHandler*>(c)) {
            if (h->handlesClicks() || h->handlesDrags()) return true;
        }
    }
    return false;
}

Rect toPixels(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

}  // namespace

// Each later hit replaces the earlier one, so the topmost element wins. A child may be hit outside
// its parent's rect, since the walk goes on either way. This refills canvases_, so it must not be
// called from inside a visitor.
SceneObject* UiSystem::raycast(Vec2 p) {
    SceneObject* hit = nullptr;
    forEachCanvas(
        [&](SceneObject& o, const Rect& rect, float scale, const CanvasGroup::Effect& effect) {
            if (!effect.blocksRaycasts || effect.alpha <= 0.0f) return false;
            if (isRaycastTarget(o) && toPixels(rect, scale).contains(p)) hit = &o;
            return true;
        });
    return hit;
}

// Climbs from the hit object to the nearest one with an enabled handler of the wanted kind, so a
// tap on a button's label finds the button. Null when hit is null or nothing up to the canvas
// handles it.
SceneObject* UiSystem::handlerFor(SceneObject* hit, bool drags) const {
    for (SceneObject* o = hit; o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->component(i);
            if (!c->enabled()) continue;
            auto* h = dynamic_cast<PointerHandler*>(c);
            if (h && (drags ? h->handlesDrags() : h->handlesClicks())) return o;
        }
        // Events stay within the canvas the element is drawn on.
        if (o->getComponent<Canvas>() && Canvas::of(*o) == o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- routing

void UiSystem::beginFrame(World& world) {
    // A source, when set, replaces the Input service for the pointer; keys are still read from
    // Input below.
    if (source_) {
        processPointer(source_());
    } else if (const Input* input = world.service<Input>()) {
        processPointer({input->pointerHeld(), input->pointerDown(), input->pointerUp(),
                        input->pointerPosition()});
    }
    if (const Input* input = world.service<Input>()) {
        const bool confirm = input->keyPressed(Key::Space) || input->keyPressed(Key::Enter);
        if (confirm || input->steer() != 0) keysUsed_ = true;
        if (confirm) pressMainButton();
    }
}

Button* UiSystem::mainButton() {
    // Gathered first, then tested: a raycast walks the canvases itself.
    auto& candidates = mainCandidates_;
    candidates.clear();
    forEachCanvas([&](SceneObject& o, const Rect& rect, float scale, const CanvasGroup::Effect& effect) {
        if (!effect.blocksRaycasts || effect.alpha <= 0.0f) return false;
        auto* b = o.getComponent<Button>();
        if (b && b->main && b->enabled() && b->isInteractable()) {
            candidates.push_back({b, toPixels(rect, scale).center()});
        }
        return true;
    });
    // The topmost (drawn last) whose middle a tap would reach: on screen and not covered.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        // A hit on a child of the button counts as reaching it, hence the climb through the
        // parents.
        for (SceneObject* hit = raycast(it->middle); hit; hit = hit->parent()) {
            if (hit == &it->button->sceneObject()) return it->button;
        }
    }
    return nullptr;
}

bool UiSystem::pressMainButton() {
    Button* b = mainButton();
    if (!b) return false;
    b->click();
    return true;
}

void UiSystem::sceneUnloaded(World&) {
    reset();
    canvases_.clear();
}

// lastHeld_ is left alone: a pointer still held when a scene unloads then does not count as a new
// press in the next scene.
void UiSystem::reset() {
    pressed_ = false;
    dragging_ = false;
    pressTarget_.reset();
    dragTarget_.reset();
}

// The target is taken by value, so a handler that leads to reset() does not clear the handle this
// loop is checking.
void UiSystem::deliver(ObjectHandle target, void (Component::*fn)(const PointerEvent&),
                       const PointerEvent& e) {
    SceneObject* o = target.get();
    if (!o || !o->activeInHierarchy()) return;
    // By index: a handler may add components; a destroyed object stops the delivery.
    for (size_t i = 0; i < o->componentCount(); ++i) {
        if (!target.get() || !o->activeInHierarchy()) return;
        Component* c = o->component(i);
        if (c->isActiveAndEnabled()) (c->*fn)(e);
    }
}

void UiSystem::processPointer(const UiPointer& p) {
    // A pointer that is held without a down having been seen also starts a press, provided it was
    // not held last frame.
    const bool wentDown = p.down || (p.held && !lastHeld_ && !pressed_);
    // Not being held ends a press even if the up itself was missed.
    const bool wentUp = p.up || !p.held;
    if (pressed_ && wentUp) release(p.position);
    if (wentDown) {
        // Reached when a second down arrives with no up between: the old press is finished before
        // the new one replaces its targets.
        if (pressed_) release(p.position);
        press(p.position);
        if (!p.held) release(p.position);  // down and up within one frame: a tap
    } else if (pressed_) {
        move(p.position);
    }
    lastHeld_ = p.held;
}

void UiSystem::press(Vec2 position) {
    reset();
    pressed_ = true;
    pressPosition_ = position;
    lastPosition_ = position;
    SceneObject* hit = raycast(position);
    // The two targets may differ: with a button inside a draggable panel, the button gets the
    // press and the panel the drag.
    if (SceneObject* t = handlerFor(hit, false)) pressTarget_ = t->handle();
    if (SceneObject* t = handlerFor(hit, true)) dragTarget_ = t->handle();
    deliver(pressTarget_, &Component::onPointerDown, {position, position, {}, 0});
}

void UiSystem::move(Vec2 position) {
    const Vec2 delta = position - lastPosition_;
    lastPosition_ = position;
    // delta covers this step alone, also in the event that begins a drag. With a dragThreshold of
    // 10, a press at x 100 moved to 106 sends nothing; moved on to 112 it sends onDragBegin and
    // onDrag with a delta of 6.
    const PointerEvent e{pressPosition_, position, delta, 0};
    if (!dragging_) {
        if (!dragTarget_ || Vec2::distance(position, pressPosition_) < dragThreshold) return;
        dragging_ = true;
        deliver(dragTarget_, &Component::onDragBegin, e);
        deliver(dragTarget_, &Component::onDrag, e);
        return;
    }
    if (delta.x != 0.0f || delta.y != 0.0f) deliver(dragTarget_, &Component::onDrag, e);
}

void UiSystem::release(Vec2 position) {
    // The last step is taken first, so a jump past the threshold in the very frame of the release
    // counts as a drag and not as a click.
    move(position);
    const PointerEvent e{pressPosition_, position, {}, 0};
    const bool dragged = dragging_;
    const ObjectHandle pressTarget = pressTarget_;
    const ObjectHandle dragTarget = dragTarget_;
    // Cleared before any handler runs, which is why the targets are copied above: a handler may
    // unload the scene or start something new without old press state in the way.
    reset();
    if (dragged) deliver(dragTarget, &Component::onDragEnd, e);
    deliver(pressTarget, &Component::onPointerUp, e);
    if (dragged || !pressTarget) return;
    // The raycast is made after onPointerUp, so a click needs the pressed object to be still there
    // and still the handler under the pointer.
    if (SceneObject* t = handlerFor(raycast(position), false); t && t == pressTarget.get()) {
        deliver(pressTarget, &Component::onClick, e);
    }
}

// ---------------------------------------------------------------- drawing

RenderSystem::Cover UiSystem::coverScreen() {
    // Both are positions in the walk's count of enabled graphics, -1 meaning none. A later cover
    // or veil overwrites an earlier one, so the topmost is kept.
    cover_ = -1;
    veil_ = -1;
    coverSet_ = false;
    const Screen* screen = world_.service<Screen>();
    if (!painter_ || !screen) return {};
    // One pointer captured, so the visitor fits in std::function without a heap block.
    struct Pass {
        UiSystem* self;
        Rect area;
        long index;
        float shade;
    } pass{this, {0.0f, 0.0f, static_cast<float>(screen->width), static_cast<float>(screen->height)}, 0, 1.0f};
    forEachCanvas([p = &pass](SceneObject& o, const Rect& rect, float scale, const CanvasGroup::Effect& effect) {
        if (effect.alpha <= 0.0f) return false;
        const Rect px = toPixels(rect, scale);
        for (size_t i = 0; i < o.componentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(o.component(i));
            if (!g || !g->enabled()) continue;
            if (auto* image = dynamic_cast<Image*>(g)) {
                float shade = 1.0f;
                if (image->hides(*p->self->painter_, px, effect.alpha, p->area)) {
                    p->self->cover_ = p->index;
                } else if (image->veils(px, effect.alpha, p->area, shade)) {
                    p->self->veil_ = p->index;
                    p->shade = shade;
                }
            }
            // Counts texts and other graphics as well as images, matching the count in draw;
            // otherwise the two indices would point at the wrong graphics there.
            ++p->index;
        }
        return true;
    });
    coverSet_ = true;
    // A veil under the cover is hidden like the rest.
    if (veil_ < cover_) veil_ = -1;
    return {cover_ >= 0, veil_ >= 0 ? pass.shade : 1.0f};
}

void UiSystem::draw(UiPainter& painter) {
    struct Pass {
        // With cover 5 and veil 8, images 0 to 4 are only asked for, 5 to 7 are painted, 8 is
        // replaced by setting the shade back to 1, and 9 onwards are painted. With both at -1
        // everything is painted.
        UiPainter* painter;
        long cover;
        long veil;
        long index;
    } pass{&painter, coverSet_ ? cover_ : -1, coverSet_ ? veil_ : -1, 0};
    // The indices serve one draw: a draw with no coverScreen before it paints in full, not by
    // stale numbers.
    coverSet_ = false;
    forEachCanvas(
        [p = &pass](SceneObject& o, const Rect& rect, float scale, const CanvasGroup::Effect& effect) {
            UiPainter& painter = *p->painter;
            if (effect.alpha <= 0.0f) return false;
            const Rect px = toPixels(rect, scale);
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component* c = o.component(i);
                if (!c->enabled()) continue;
                // Done in a pass of its own, so that sliders and buttons are up to date before
                // this object's graphics paint and before its children are visited.
                if (auto* s = dynamic_cast<Slider*>(c)) s->updateVisuals();
                if (auto* b = dynamic_cast<Button*>(c)) b->refreshTint();
            }
            for (size_t i = 0; i < o.componentCount(); ++i) {
                auto* g = dynamic_cast<Graphic*>(o.component(i));
                if (!g || !g->enabled()) continue;
                const long index = p->index++;
                if (index == p->veil) {
                    // What is under it is drawn darkened already; what comes after is over it.
                    painter.setShade(1.0f);
                } else if (index >= p->cover) {
                    g->paint(painter, px, scale, effect.alpha);
                } else if (dynamic_cast<Image*>(g)) {
                    // Hidden by the cover: its image is still asked for, for when it shows.
                    painter.setDryRun(true);
                    g->paint(painter, px, scale, effect.alpha);
                    painter.setDryRun(false);
                }
            }
            return true;
        });
    // Had the veil gone missing on the way, it would have lain over all of the UI.
    if (pass.veil >= 0) painter.setShade(1.0f);
}

void UiSystem::prepare(const std::vector<SceneObject*>& roots, bool hiddenToo) {
    if (!renderSystem_ || !painter_) return;
    canvases_.clear();
    for (SceneObject* r : roots) collectCanvasesIn(*r, hiddenToo);
    sortCanvases();
    // Images of hidden panels too (a prompt the scene shows as it starts, the end screens), and
    // of groups faded out: they are painted at full alpha, as when they show. Text only where
    // it shows as the scene comes in: its lines are made over the next frames.
    walkCanvases(
        [&](SceneObject& o, const Rect& rect, float scale, const CanvasGroup::Effect&) {
            const Rect px = toPixels(rect, scale);
            const bool shown = o.activeInHierarchy();
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component* c = o.component(i);
                if (!c->enabled()) continue;
                if (auto* image = dynamic_cast<Image*>(c)) image->paint(*painter_, px, scale, 1.0f);
                if (auto* text = dynamic_cast<Text*>(c); text && shown) text->paint(*painter_, px, scale, 1.0f);
            }
            return true;
        },
        hiddenToo);
    // The list holds raw pointers into the given roots, so it is not kept beyond this call.
    canvases_.clear();
}

void UiSystem::attach(RenderSystem& renderSystem) {
    // Attaching again first removes the earlier overlay and cover query, so the UI is not drawn
    // twice.
    detach();
    renderSystem_ = &renderSystem;
    painter_ = std::make_unique<UiRenderer>(renderSystem.renderer());
    renderSystem.setCoverQuery([this] { return coverScreen(); });
    overlayId_ = renderSystem.addOverlay(0, [this](Renderer& renderer, World&) {
        draw(*painter_);
        // The focus ring, once the keyboard or a pad has been used.
        if (!keysUsed_) return;
        if (Button* b = mainButton()) {
            if (auto* rt = b->getComponent<RectTransform>()) {
                const Rect r = rt->screenRect();
                // A button 100 pixels high gets a line of 4.5 and a ring 6.75 out on each side;
                // one 40 high would get 1.8, raised to 2, with the ring 3 out.
                const float t = std::max(2.0f, r.height * 0.045f);
                renderer.drawRectOutline({r.x - t * 1.5f, r.y - t * 1.5f, r.width + t * 3.0f, r.height + t * 3.0f},
                                         Color{1.0f, 0.86f, 0.25f, 1.0f}, t);
            }
        }
    });
}

void UiSystem::detach() {
    if (renderSystem_) {
        // Both callbacks hold this object and the overlay uses painter_, so they are removed
        // before the painter is freed. With nothing attached this step is skipped.
        renderSystem_->removeOverlay(overlayId_);
        renderSystem_->setCoverQuery(nullptr);
    }
    renderSystem_ = nullptr;
    overlayId_ = 0;
    painter_.reset();
}

}  // namespace eng
