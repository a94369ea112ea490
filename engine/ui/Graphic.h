#pragma once
// Base of the UI components that draw (Image, Text). `color` tints what is drawn; its alpha is
// multiplied by the canvas groups above. `raycastTarget` decides whether the element catches
// the pointer inside its rect. The colour is what an Animator drives (Tintable); buttons add
// a separate press tint on top of it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Tintable.h"

namespace eng {

class UiPainter;

class Graphic : public Component, public Tintable {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    // The colour drawn: colour times the press tint, alpha times groupAlpha.
    Color drawColor(float groupAlpha) const;
    void setPressTint(Color tint) { pressTint_ = tint; }
    Color pressTint() const { return pressTint_; }

    Color tint() const override { return color; }
    void setTint(Color c) override { color = c; }

    // Draws into rect (screen pixels). scale: pixels per canvas unit.
    virtual void paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) = 0;

private:
    Color pressTint_ = Color::white();
};

}  // namespace eng
