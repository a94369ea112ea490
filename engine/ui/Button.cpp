/*
 * Turns pointer events into a press tint and clicks into calls. Pointer down and up set pressed_,
 * from which refreshTint() picks the colour, and click() runs the scene's bindings before the
 * listeners added from code.
 */
#include "engine/ui/Button.h"

#include "engine/scene/FieldCodec.h"
#include "engine/ui/CanvasGroup.h"

namespace eng {

ENG_REGISTER_COMPONENT(Button, [](auto& t) {
    t.field("interactable", &Button::interactable);
    t.field("normalColor", &Button::normalColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("main", &Button::main);
    t.field("onClick", &Button::clickBindings);
});

void Button::addListener(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

bool Button::isInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::effectOn(sceneObject()).interactable;
}

Graphic* Button::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

void Button::refreshTint() {
    Graphic* g = target();
    if (!g) return;
    // Checked before pressed_, so a button switched off in mid-press shows the disabled colour.
    if (!isInteractable()) {
        g->setPressTint(disabledColor);
    } else {
        g->setPressTint(pressed_ ? pressedColor : normalColor);
    }
}

void Button::onCreate() { refreshTint(); }

void Button::onDisable() {
    pressed_ = false;
    // Set directly, because refreshTint() would find the button not interactable and leave the
    // disabled colour on the graphic.
    if (Graphic* g = target()) g->setPressTint(normalColor);
}

void Button::onPointerDown(const PointerEvent&) {
    if (!isInteractable()) return;
    pressed_ = true;
    refreshTint();
}

void Button::onPointerUp(const PointerEvent&) {
    // Cleared without asking isInteractable(), so a button switched off during a press does not
    // stay pressed.
    pressed_ = false;
    refreshTint();
}

void Button::onClick(const PointerEvent&) { click(); }

void Button::click() {
    if (!isInteractable()) return;
    // A binding may destroy this button (a scene change, say): stop once it is gone.
    ObjectHandle self = sceneObject().handle();
    for (size_t i = 0; i < clickBindings.size(); ++i) {
        if (!self) return;
        const Binding binding = clickBindings[i];
        binding.invoke();
    }
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (!self) return;
        // Runs a copy, since the listener may add to or clear the list and so move or destroy the
        // stored one. A listener added meanwhile still runs in this click.
        auto listener = listeners_[i];
        listener();
    }
}

}  // namespace eng
