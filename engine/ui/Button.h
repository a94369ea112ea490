#pragma once
// A pressable UI element. A press tints its target graphic (the Graphic on the same object
// unless `targetGraphic` names another) with `pressedColor` until release; a click (press and
// release on the button, with no drag in between) runs every `onClick` binding in order, then
// the listeners added from code. A button that is not interactable, or sits under a canvas
// group that is not, still catches the pointer but ignores it and shows `disabledColor`.
//
// Scene JSON: {"type": "Button", "interactable": true, "normalColor": "#FFFFFF",
//   "pressedColor": "#C8C8C8", "disabledColor": "#C8C8C880", "targetGraphic": "path" | null,
//   "main": false, "onClick": [binding, ...]}
//
// Keyboard and gamepad: a screen marks its main button (Play, Retry, Next, Resume) with
// "main": true. Space, Enter or a pad's A clicks the main button that is on screen and not
// covered (the topmost one when several are), and once a key has been used that button shows
// a focus ring. Nothing else is needed on the screen's side.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/scene/Binding.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace eng {

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Graphic> targetGraphic;
    bool main = false;  // pressed by Space / Enter / pad A while on screen and uncovered
    // Scene field "onClick": the operations a click calls, in order.
    std::vector<Binding> clickBindings;

    // Called on every click, after the scene's bindings. Returns nothing to remove: listeners
    // live as long as the button.
    void addListener(std::function<void()> listener);
    void removeAllListeners() { listeners_.clear(); }
    // Runs the click as the pointer would (if interactable).
    void click();

    // Interactable here and in every canvas group above.
    bool isInteractable() const;
    bool pressed() const { return pressed_; }
    // Sets the target's press tint from the current state. The UI draw pass calls it.
    void refreshTint();

    bool handlesDrags() const override { return false; }
    void onCreate() override;
    void onDisable() override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onClick(const PointerEvent& e) override;

private:
    Graphic* target() const;
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

}  // namespace eng
