#pragma once
// Draws UI through the engine's Renderer. Text goes through the renderer's text API (it keeps
// one texture per rendered line, tinted when drawn, so labels that do not change are not
// rendered again). Sprites are rasterised at a size picked from a few steps of scale, so an
// image whose rect changes every frame (a slider fill, a tween) reuses a handful of textures.
#include "engine/ui/UiPainter.h"

namespace eng {

class Renderer;

class UiRenderer : public UiPainter {
public:
    explicit UiRenderer(Renderer& renderer) : renderer_(renderer) {}

    void fillRect(const Rect& rect, Color color) override;
    void drawImage(const SpriteRef& sprite, const Rect& rect, const Rect& uv, Color color) override;
    bool opaqueImage(const SpriteRef& sprite, const Rect& rect) override;
    void setDryRun(bool dry) override;
    Vec2 measureText(std::string_view text, const RunStyle& style) override;
    void drawText(std::string_view text, const RunStyle& style, Vec2 bottomLeft) override;

    // The texture scale (texture pixels per design pixel) used for a sprite drawn over rect:
    // the scale that covers the rect, rounded up to the next half power of two.
    static float textureScaleFor(Vec2 naturalSize, const Rect& rect);

private:
    Renderer& renderer_;
};

}  // namespace eng
