#pragma once
// A UI picture: a sprite stretched over the object's rect, tinted by `color`; without a sprite,
// a solid rectangle of that colour (faders, plain panels).
//
//   type Simple   the whole sprite; a sprite with a border (see SpriteRef) keeps its corners,
//                 so rounded panels stretch cleanly. Sliced means the same here.
//   type Filled   only `fillAmount` (0..1) of it, cut along `fillMethod` from `fillOrigin`
//                 (0: left / bottom, 1: right / top): level bars, progress fills.
//   preserveAspect fits the sprite's natural aspect inside the rect, centred.
//
// Scene JSON: {"type": "Image", "sprite": "sprites/ui/panel.svg" | null, "color": "#FFFFFF",
//   "imageType": "Simple" | "Sliced" | "Filled", "fillMethod": "Horizontal" | "Vertical",
//   "fillOrigin": 0, "fillAmount": 1, "preserveAspect": false, "raycastTarget": true}
#include "engine/render/SpriteRef.h"
#include "engine/ui/Graphic.h"

namespace eng {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1 };

class Image : public Graphic {
public:
    SpriteRef sprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1.0f;

    void paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) override;

    // The area the whole image covers inside rect (rect itself, or the aspect fit).
    Rect fitArea(const Rect& rect) const;
    // The part of the image drawn (fractions, origin bottom-left): all of it, or the fill.
    Rect fillPart() const;
    // fitArea cut to fillPart: the pixels actually covered.
    Rect drawnArea(const Rect& rect) const;
    // Painted over rect at groupAlpha, it hides every pixel of `area` (fully opaque colour,
    // and no sprite or an opaque one that the painter has ready).
    bool hides(UiPainter& painter, const Rect& rect, float groupAlpha, const Rect& area) const;
    // Painted over rect at groupAlpha, it is a black veil over every pixel of `area`, part
    // transparent (no sprite, colour black, alpha between 0 and 1): true, with shade = 1 - alpha,
    // what it leaves of the colour of everything under it.
    bool veils(const Rect& rect, float groupAlpha, const Rect& area, float& shade) const;

private:
    // Drawn over `area` now, its size has held still since its first paint.
    bool steadyAt(const Rect& area) const;
    Vec2 paintedSize_{-1.0f, -1.0f};  // the size of its last paint
    bool resized_ = false;             // its size has changed once: drawn scaled from then on
};

}  // namespace eng
