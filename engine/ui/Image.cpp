/*
 * Draws a sprite or a plain coloured rectangle, and answers whether doing so would cover what lies
 * beneath. One chain gives the geometry: fitArea places the whole image, fillPart picks the
 * fraction shown and drawnArea combines the two, so the tests in hides and veils judge the same
 * area that paint fills. paint also records the size it used, which steadyAt compares with the
 * next one to choose between steady and scaled drawing.
 */
#include "engine/ui/Image.h"

#include "engine/render/SpriteRefField.h"
#include "engine/scene/FieldCodec.h"
#include "engine/ui/UiPainter.h"

namespace eng {

ENG_REGISTER_ENUM(ImageType, {{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}});
ENG_REGISTER_ENUM(FillMethod, {{"Horizontal", 0}, {"Vertical", 1}});

ENG_REGISTER_COMPONENT(Image, [](auto& t) {
    t.field("sprite", &Image::sprite);
    t.template field<Color>("color", &Image::color);
    t.template field<bool>("raycastTarget", &Image::raycastTarget);
    // "type" names the component in scene files, so the image type goes by "imageType".
    t.field("imageType", &Image::type);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillAmount", &Image::fillAmount);
});

Rect Image::fitArea(const Rect& rect) const {
    Rect area = rect;
    if (preserveAspect && !sprite.empty() && sprite.naturalSize.x > 0 && sprite.naturalSize.y > 0 &&
        rect.width > 0 && rect.height > 0) {
        // A 200x100 sprite has aspect 2. In a 300x100 rect (ratio 3) the height limits it: the
        // width becomes 200 and x moves in by 50.
        const float aspect = sprite.naturalSize.x / sprite.naturalSize.y;
        if (rect.width / rect.height > aspect) {
            area.width = rect.height * aspect;
            area.x = rect.x + (rect.width - area.width) * 0.5f;
        } else {
            area.height = rect.width / aspect;
            area.y = rect.y + (rect.height - area.height) * 0.5f;
        }
    }
    return area;
}

Rect Image::fillPart() const {
    if (type != ImageType::Filled) return {0.0f, 0.0f, 1.0f, 1.0f};
    const float f = clamp01(fillAmount);
    // Origin 1 keeps the far end: fillAmount 0.3 starts at 0.7 and runs to 1. Other origin values
    // fill from 0.
    const float start = fillOrigin == 1 ? 1.0f - f : 0.0f;
    if (fillMethod == FillMethod::Horizontal) return {start, 0.0f, f, 1.0f};
    return {0.0f, start, 1.0f, f};
}

Rect Image::drawnArea(const Rect& rect) const {
    const Rect a = fitArea(rect);
    const Rect p = fillPart();
    return {a.x + p.x * a.width, a.y + p.y * a.height, p.width * a.width, p.height * a.height};
}

bool Image::hides(UiPainter& painter, const Rect& rect, float groupAlpha, const Rect& area) const {
    if (!enabled() || drawColor(groupAlpha).a < 0.998f) return false;  // 255 of 255
    const Rect drawn = drawnArea(rect);
    if (drawn.x > area.x || drawn.y > area.y || drawn.x + drawn.width < area.x + area.width ||
        drawn.y + drawn.height < area.y + area.height) {
        return false;
    }
    const Rect fit = fitArea(rect);
    // Passes the steady flag that paint would pass for this rect, so the answer concerns the same
    // way of drawing.
    return sprite.empty() || painter.opaqueImage(sprite, fit, steadyAt(fit));
}

bool Image::steadyAt(const Rect& area) const {
    // Filled images change the part drawn, not the size: they keep to the scaled textures.
    if (resized_ || type == ImageType::Filled) return false;
    // A negative width means nothing was painted yet, which counts as steady. Sizes are compared
    // exactly, so 200 against 200.5 is a change.
    return paintedSize_.x < 0.0f || (paintedSize_.x == area.width && paintedSize_.y == area.height);
}

bool Image::veils(const Rect& rect, float groupAlpha, const Rect& area, float& shade) const {
    if (!enabled() || !sprite.empty()) return false;
    const Color c = drawColor(groupAlpha);
    // Black as it reaches the screen (0 of 255), and neither invisible nor opaque.
    if (c.r >= 0.5f / 255.0f || c.g >= 0.5f / 255.0f || c.b >= 0.5f / 255.0f || c.a <= 0.0f || c.a >= 1.0f) {
        return false;
    }
    const Rect drawn = drawnArea(rect);
    if (drawn.x > area.x || drawn.y > area.y || drawn.x + drawn.width < area.x + area.width ||
        drawn.y + drawn.height < area.y + area.height) {
        return false;
    }
    shade = 1.0f - c.a;
    return true;
}

void Image::paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) {
    const Color c = drawColor(groupAlpha);
    if (c.a <= 0.0f) return;
    const Rect drawn = drawnArea(rect);
    if (drawn.empty()) return;
    if (sprite.empty()) {
        painter.fillRect(drawn, c);
    } else {
        const Rect area = fitArea(rect);
        const bool steady = steadyAt(area);
        // Nothing here resets this, so going back to the old size, or from Filled to another type,
        // stays unsteady. steadyAt must run before paintedSize_ is overwritten, or a change would
        // go unnoticed.
        if (!steady) resized_ = true;
        paintedSize_ = area.size();
        painter.drawImage(sprite, area, fillPart(), c, steady);
    }
}

}  // namespace eng
