#pragma once
// Draws UI through the engine's Renderer. Text goes through the renderer's text API (it keeps
// one texture per rendered line, tinted when drawn, so labels that do not change are not
// rendered again). An image that keeps its size is rasterised at exactly the pixels it covers
// and drawn texel for texel; one whose rect changes (a slider fill, a tween) is rasterised at a
// size picked from a few steps of scale, so it reuses a handful of textures.
#include "engine/render/Sprite.h"
#include "engine/ui/UiPainter.h"

namespace eng {

class Renderer;

class UiRenderer : public UiPainter {
public:
    explicit UiRenderer(Renderer& renderer) : renderer_(renderer) {}

    void fillRect(const Rect& rect, Color color) override;
    void drawImage(const SpriteRef& sprite, const Rect& rect, const Rect& uv, Color color, bool steady) override;
    bool opaqueImage(const SpriteRef& sprite, const Rect& rect, bool steady) override;
    void setDryRun(bool dry) override;
    void setShade(float shade) override;
    Vec2 measureText(std::string_view text, const RunStyle& style) override;
    void drawText(std::string_view text, const RunStyle& style, Vec2 bottomLeft) override;

    // The texture scale (texture pixels per design pixel) used for a sprite drawn over rect:
    // the scale that covers the rect, rounded up to the next half power of two.
    static float textureScaleFor(Vec2 naturalSize, const Rect& rect);

private:
    // The texture drawn for the sprite over rect. Steady, upright and unsliced, an SVG is made
    // at the rect's own pixel size (exact: drawn texel for texel, sampled nearest); otherwise at
    // a step of scale that covers the rect, drawn filtered.
    Sprite spriteFor(const SpriteRef& ref, const Rect& rect, bool steady, bool& exact);
    Renderer& renderer_;
};

}  // namespace eng
