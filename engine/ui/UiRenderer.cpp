#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/TextStyle.h"

namespace eng {

namespace {

TextStyle toTextStyle(const RunStyle& s) {
    TextStyle t;
    t.size = std::max(1.0f, std::round(s.size));
    t.color = s.color;
    t.bold = s.bold;
    t.align = TextAlign::Left;
    t.valign = TextVAlign::Bottom;
    return t;
}

}  // namespace

void UiRenderer::fillRect(const Rect& rect, Color color) { renderer_.fillRect(rect, color); }

float UiRenderer::textureScaleFor(Vec2 natural, const Rect& rect) {
    if (natural.x <= 0.0f || natural.y <= 0.0f) return 1.0f;
    const float need = std::max(rect.width / natural.x, rect.height / natural.y);
    if (!(need > 0.0f)) return 1.0f;
    // Steps of sqrt(2): at most ~41% more texture than needed, and few distinct sizes.
    const float steps = std::ceil(std::log2(need) * 2.0f - 1e-4f);
    return std::clamp(std::exp2(steps * 0.5f), 1.0f / 64.0f, 64.0f);
}

void UiRenderer::drawImage(const SpriteRef& ref, const Rect& rect, const Rect& uv, Color color) {
    if (rect.empty() || uv.width <= 0.0f || uv.height <= 0.0f) return;
    const Sprite sprite =
        renderer_.sprites().getScaled(ref, textureScaleFor(ref.naturalSize, rect));
    if (!sprite.valid()) {
        // Still being rasterised (in a window): nothing yet, rather than a flash of its colour.
        if (!renderer_.sprites().failed(ref.path)) return;
        // A missing image (already logged by the cache) shows as its colour, not as nothing.
        renderer_.fillRect({rect.x + uv.x * rect.width, rect.y + uv.y * rect.height,
                            uv.width * rect.width, uv.height * rect.height},
                           color);
        return;
    }
    Quad quad;
    quad.pivot = {0.0f, 0.0f};
    quad.color = color;
    const bool whole = uv.x <= 0.0f && uv.y <= 0.0f && uv.width >= 1.0f && uv.height >= 1.0f;
    if (whole) {
        quad.position = rect.min();
        quad.size = rect.size();
        renderer_.drawSprite(sprite, quad);
        return;
    }
    const Rect src = sprite.sourceRect();
    // The source rect's origin is the texture's top-left; uv's is the bottom-left.
    const Rect part{src.x + uv.x * src.width, src.y + (1.0f - uv.y - uv.height) * src.height,
                    uv.width * src.width, uv.height * src.height};
    quad.position = {rect.x + uv.x * rect.width, rect.y + uv.y * rect.height};
    quad.size = {uv.width * rect.width, uv.height * rect.height};
    renderer_.drawTexture(*sprite.texture, part, quad);
}

bool UiRenderer::opaqueImage(const SpriteRef& ref, const Rect& rect) {
    if (rect.empty()) return false;
    const Sprite sprite = renderer_.sprites().getScaled(ref, textureScaleFor(ref.naturalSize, rect));
    return sprite.valid() && sprite.texture->opaque;
}

void UiRenderer::setDryRun(bool dry) { renderer_.setDryRun(dry); }

Vec2 UiRenderer::measureText(std::string_view text, const RunStyle& style) {
    return renderer_.measureText(text, toTextStyle(style));
}

void UiRenderer::drawText(std::string_view text, const RunStyle& style, Vec2 bottomLeft) {
    const TextStyle t = toTextStyle(style);
    renderer_.drawText(text, Rect{bottomLeft.x, bottomLeft.y, 0.0f, 0.0f}, t);
}

}  // namespace eng
