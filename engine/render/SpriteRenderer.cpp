#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/SpriteRefField.h"
#include "engine/scene/FieldCodec.h"

namespace eng {

ENG_REGISTER_ENUM(SortingLayer, {{"Background", static_cast<int>(SortingLayer::Background)},
                                 {"Default", static_cast<int>(SortingLayer::Default)},
                                 {"Foreground", static_cast<int>(SortingLayer::Foreground)},
                                 {"UI", static_cast<int>(SortingLayer::UI)}});
ENG_REGISTER_ENUM(SpriteDrawMode, {{"Simple", static_cast<int>(SpriteDrawMode::Simple)},
                                   {"Sliced", static_cast<int>(SpriteDrawMode::Sliced)}});

ENG_REGISTER_COMPONENT(SpriteRenderer, [](auto& t) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.field("color", &SpriteRenderer::color);
    // Base-class members need the derived member-pointer type.
    t.field("sortingLayer", static_cast<SortingLayer SpriteRenderer::*>(&Renderable::sortingLayer));
    t.field("orderInLayer", static_cast<int SpriteRenderer::*>(&Renderable::orderInLayer));
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("flipY", &SpriteRenderer::flipY);
    t.field("drawMode", &SpriteRenderer::drawMode);
    t.field("size", &SpriteRenderer::size);
    t.field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
    t.field("pivot", &SpriteRenderer::pivot);
});

namespace {

// Rasterisation scales snap to steps of an eighth of an octave (about 9%), so small changes of
// density or animated scale reuse the texture they already have.
float quantizeScale(float s) {
    s = std::clamp(s, 1.0f / 64.0f, 16.0f);
    return std::exp2(std::round(std::log2(s) * 8.0f) / 8.0f);
}

}  // namespace

Vec2 SpriteRenderer::localSize() const {
    if (drawMode == SpriteDrawMode::Sliced) return size;
    const float ppu = pixelsPerUnit > 1e-6f ? pixelsPerUnit : 1e-6f;
    return sprite.naturalSize / ppu;
}

Vec2 SpriteRenderer::boundsMin() const {
    const Vec2 s = localSize();
    const Vec2 sc = transform().lossyScale();
    const Vec2 w{std::fabs(s.x * sc.x), std::fabs(s.y * sc.y)};
    const float a = transform().rotation() * 3.14159265f / 180.0f;
    const float c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    const Vec2 half{(w.x * c + w.y * sn) * 0.5f, (w.x * sn + w.y * c) * 0.5f};
    // The pivot moves the box off the position; rotate the pivot offset too.
    const Vec2 off{(0.5f - pivot.x) * s.x * sc.x, (0.5f - pivot.y) * s.y * sc.y};
    const float ca = std::cos(a), sa = std::sin(a);
    const Vec2 centre = transform().position().xy() + Vec2{off.x * ca - off.y * sa, off.x * sa + off.y * ca};
    return centre - half;
}

Vec2 SpriteRenderer::boundsMax() const {
    const Vec2 s = localSize();
    const Vec2 sc = transform().lossyScale();
    const Vec2 lo = boundsMin();
    const Vec2 w{std::fabs(s.x * sc.x), std::fabs(s.y * sc.y)};
    const float a = transform().rotation() * 3.14159265f / 180.0f;
    const float c = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
    return lo + Vec2{w.x * c + w.y * sn, w.x * sn + w.y * c};
}

const void* SpriteRenderer::batchKey() const { return resolved_.texture.get(); }

bool SpriteRenderer::want(const WorldView& view, bool sizeChanged, Want& out) const {
    if (sprite.empty() || sprite.naturalSize.x <= 0.0f || sprite.naturalSize.y <= 0.0f) return false;
    const Vec2 scale = transform().lossyScale();
    const Vec2 local = localSize();
    const Vec2 px{local.x * scale.x * view.pixelsPerUnit, local.y * scale.y * view.pixelsPerUnit};
    out.px = {std::fabs(px.x), std::fabs(px.y)};
    if (out.px.x < 0.01f || out.px.y < 0.01f) return false;
    // Texture pixels per design pixel: the on-screen size along the less stretched axis, so a
    // stretched slab whose size animates is rasterised for its height and stretched along its
    // length.
    const float k = std::min(out.px.x / sprite.naturalSize.x, out.px.y / sprite.naturalSize.y);
    // Drawn upright at a size that holds still and keeps the art's aspect: rasterised at
    // that very size and drawn texel for texel. A size that animates snaps to steps of an
    // eighth of an octave instead (about 9%), so it reuses the few textures it has.
    out.w = int(std::lround(out.px.x));
    out.h = int(std::lround(out.px.y));
    const float ka = out.px.x / sprite.naturalSize.x, kb = out.px.y / sprite.naturalSize.y;
    // Stretched along one axis (a slab longer than its art), it is rasterised stretched, at its
    // very size too.
    out.exact = !sizeChanged && sprite.border.empty() && std::fmod(transform().rotation(), 360.0f) == 0.0f &&
                out.w <= 4096 && out.h <= 4096;
    out.stretched = out.exact && std::fabs(ka - kb) * std::max(sprite.naturalSize.x, sprite.naturalSize.y) >= 0.75f;
    out.q = out.exact ? k : quantizeScale(k);
    return true;
}

Sprite SpriteRenderer::ask(const WorldView& view, const Want& w) const {
    return w.exact ? view.sprites->getExact(sprite, w.w, w.h, w.stretched) : view.sprites->getScaled(sprite, w.q);
}

void SpriteRenderer::prepare(const WorldView& view) {
    Want w;
    if (color.a <= 0.0f || !view.sprites || !want(view, sizeChanged_, w)) return;
    // Prepared frame after frame while a cover hides the world (a fade at full black), a size
    // that animates counts as changing, as when drawn: it snaps to the eighth-octave steps
    // instead of asking for a texture at every size it passes through.
    if (lastPx_.x >= 0.0f && (w.px.x != lastPx_.x || w.px.y != lastPx_.y) && !sizeChanged_) {
        sizeChanged_ = true;
        want(view, true, w);
    }
    lastPx_ = w.px;
    ask(view, w);
}

int SpriteRenderer::draw(const WorldView& view) {
    if (sprite.empty() || color.a <= 0.0f) return 0;
    const Vec2 scale = transform().lossyScale();
    const Vec2 local = localSize();
    const Vec2 px{local.x * scale.x * view.pixelsPerUnit, local.y * scale.y * view.pixelsPerUnit};
    const Vec2 absPx{std::fabs(px.x), std::fabs(px.y)};
    if (absPx.x < 0.01f || absPx.y < 0.01f) return 0;
    const Vec2 at = view.toScreen(transform().position().xy());
    // Off-screen: the quad's circumscribed circle misses the screen.
    const float reach = absPx.x + absPx.y;
    if (at.x + reach < 0 || at.y + reach < 0 || at.x - reach > view.screenSize.x || at.y - reach > view.screenSize.y) {
        return 0;
    }

    bool exact = false;
    if (sprite.naturalSize.x > 0.0f && sprite.naturalSize.y > 0.0f) {
        if (lastPx_.x >= 0.0f && (absPx.x != lastPx_.x || absPx.y != lastPx_.y)) sizeChanged_ = true;
        lastPx_ = absPx;
        Want w;
        want(view, sizeChanged_, w);
        exact = w.exact;
        if (!resolved_.valid() || w.q != resolvedScale_ || exact != resolvedExact_ || !(resolvedRef_ == sprite)) {
            resolved_ = ask(view, w);
            // The copy keeps its buffer from draw to draw; grown with room to spare, so a
            // pooled object that comes back with another sprite does not allocate each time.
            if (resolvedRef_.path.capacity() < sprite.path.size()) {
                resolvedRef_.path.reserve(std::max<size_t>(2 * sprite.path.size(), 128));
            }
            resolvedRef_ = sprite;
            resolvedScale_ = w.q;
            resolvedExact_ = exact;
        }
    }
    if (!resolved_.valid()) return 0;

    Quad quad;
    quad.position = at;
    quad.size = absPx;
    if (exact && resolved_.texture && std::fabs(float(resolved_.texture->width()) - absPx.x) <= 1.0f &&
        std::fabs(float(resolved_.texture->height()) - absPx.y) <= 1.0f) {
        // Texel for texel: the quad is the texture's own size, its corner on a whole pixel.
        quad.size = {float(resolved_.texture->width()), float(resolved_.texture->height())};
        const Vec2 lo{at.x - pivot.x * quad.size.x, at.y - pivot.y * quad.size.y};
        quad.position = {std::round(lo.x) + pivot.x * quad.size.x, std::round(lo.y) + pivot.y * quad.size.y};
    }
    quad.pivot = pivot;
    quad.rotation = transform().rotation();
    quad.color = color;
    quad.flipX = flipX != (scale.x < 0.0f);
    quad.flipY = flipY != (scale.y < 0.0f);
    resolved_.pivot = pivot;
    resolved_.pixelsPerUnit = pixelsPerUnit;
    resolved_.border = sprite.border;
    view.renderer->drawSprite(resolved_, quad);
    return 1;
}

}  // namespace eng
