#pragma once
// What the UI needs from a drawing backend, in screen pixels (origin bottom-left, y up).
// UiRenderer implements it on the engine's Renderer; tests implement it to record draws.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/SpriteRef.h"
#include "engine/ui/RichText.h"

namespace eng {

class UiPainter {
public:
    virtual ~UiPainter() = default;
    // A solid rectangle.
    virtual void fillRect(const Rect& rect, Color color) = 0;
    // The sprite stretched over rect, tinted by colour, of which only the part `uv` (fractions
    // of both, origin bottom-left) is drawn. A whole sprite (uv 0,0,1,1) with a border draws
    // nine-sliced. steady: drawn at this very size in every frame so far, so it may be made for
    // this size and drawn texel for texel.
    virtual void drawImage(const SpriteRef& sprite, const Rect& rect, const Rect& uv, Color color,
                           bool steady) = 0;
    // Whether the sprite, drawn over rect as drawImage would, is ready and has no pixel that
    // lets anything beneath show. False when unknown.
    virtual bool opaqueImage(const SpriteRef& sprite, const Rect& rect, bool steady) {
        (void)sprite;
        (void)rect;
        (void)steady;
        return false;
    }
    // While set, paints draw nothing but still ask for the images they would draw.
    virtual void setDryRun(bool dry) { (void)dry; }
    // Red, green and blue of what is painted from now on multiplied by `shade` (see
    // Renderer::setShade); set back to 1 by the UI where a veil would have been painted.
    virtual void setShade(float shade) { (void)shade; }
    // Size in pixels of a line of text (no '\n'); style.size is in pixels.
    virtual Vec2 measureText(std::string_view text, const RunStyle& style) = 0;
    // Draws a line of text with its box's bottom-left corner at the given pixel position.
    virtual void drawText(std::string_view text, const RunStyle& style, Vec2 bottomLeft) = 0;
};

}  // namespace eng
