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

Sprite UiRenderer::spriteFor(const SpriteRef& ref, const Rect& rect, bool steady, bool& exact) {
    exact = false;
    SpriteCache& cache = renderer_.sprites();
    const int w = static_cast<int>(std::lround(rect.width)), h = static_cast<int>(std::lround(rect.height));
    if (steady && ref.border.empty() && ref.naturalSize.x > 0.0f && ref.naturalSize.y > 0.0f && w >= 1 && h >= 1 &&
        w <= 4096 && h <= 4096) {
        // Made for the pixels it covers: an art whose aspect differs from the rect's by most of a
        // pixel is made stretched to it, as the filtered texture would have been drawn.
        const float ka = rect.width / ref.naturalSize.x, kb = rect.height / ref.naturalSize.y;
        const bool stretched = std::fabs(ka - kb) * std::max(ref.naturalSize.x, ref.naturalSize.y) >= 0.75f;
        Sprite sprite = cache.getExact(ref, w, h, stretched);
        // Bitmaps come at their own size, and are drawn scaled like the rest.
        exact = !sprite.valid() || (std::fabs(float(sprite.texture->width()) - rect.width) <= 1.0f &&
                                    std::fabs(float(sprite.texture->height()) - rect.height) <= 1.0f);
        if (exact) return sprite;
    }
    return cache.getScaled(ref, textureScaleFor(ref.naturalSize, rect));
}

void UiRenderer::drawImage(const SpriteRef& ref, const Rect& rect, const Rect& uv, Color color, bool steady) {
    if (rect.empty() || uv.width <= 0.0f || uv.height <= 0.0f) return;
    const bool whole = uv.x <= 0.0f && uv.y <= 0.0f && uv.width >= 1.0f && uv.height >= 1.0f;
    bool exact = false;
    const Sprite sprite = spriteFor(ref, rect, steady && whole, exact);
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
    if (exact) {
        // Texel for texel: the texture's own size, centred on the rect, its corner on a whole pixel.
        quad.size = {float(sprite.texture->width()), float(sprite.texture->height())};
        const Vec2 middle = rect.center();
        quad.position = {std::round(middle.x - quad.size.x * 0.5f), std::round(middle.y - quad.size.y * 0.5f)};
        renderer_.drawSprite(sprite, quad);
        return;
    }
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

bool UiRenderer::opaqueImage(const SpriteRef& ref, const Rect& rect, bool steady) {
    if (rect.empty()) return false;
    bool exact = false;
    const Sprite sprite = spriteFor(ref, rect, steady, exact);
    return sprite.valid() && sprite.texture->opaque;
}

void UiRenderer::setDryRun(bool dry) { renderer_.setDryRun(dry); }

void UiRenderer::setShade(float shade) { renderer_.setShade(shade); }

Vec2 UiRenderer::measureText(std::string_view text, const RunStyle& style) {
    return renderer_.measureText(text, toTextStyle(style));
}

void UiRenderer::drawText(std::string_view text, const RunStyle& style, Vec2 bottomLeft) {
    const TextStyle t = toTextStyle(style);
    renderer_.drawText(text, Rect{bottomLeft.x, bottomLeft.y, 0.0f, 0.0f}, t);
}

}  // namespace eng
