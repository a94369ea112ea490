/*
 * Turns drawing calls given in pixels with y up into batched SDL geometry, and makes the textures
 * they sample. Shapes and sprites end up as quads or triangles in one vertex and index list, which
 * goes out when the texture or clip changes, before pixels are read back and at endFrame.
 * beginFrame drops whatever was queued before it, so drawing belongs between it and endFrame.
 * Shade is multiplied into colours as they are queued, while a dry run queues nothing. Image files
 * first become SDL surfaces and then textures, either in one go or as an empty texture filled in
 * bands of rows.
 */
#include "engine/render/Renderer.h"
#include "engine/core/PlainFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/TextRenderer.h"

namespace eng {

namespace {

// The SVG reader's time grows much faster than the file (a 52 kB path of 9,000 random points
// took 4.6 s to parse and fill, 175 kB 68 s); our largest sprite is 6 kB, so past this a file
// is refused rather than read.
constexpr size_t kMaxSvgBytes = size_t{32} << 10;

SDL_Renderer* sdl(void* p) { return static_cast<SDL_Renderer*>(p); }

// Clamping comes first so a colour above 1 saturates instead of wrapping round: 0.5 gives 127.5,
// which lround takes to 128, and 1.2 gives 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Compares the last four characters in lower case, so "A.SVG" matches too. The unsigned char
// parameter keeps tolower defined for bytes above 127.
bool endsWithSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Quad rotations are in degrees; the trigonometric functions want radians.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// The SVG's root element told to fill width x height, each axis scaled on its own: its own
// width, height and preserveAspectRatio give way to these (the viewBox stays the design).
// False if the text has no root element to change.
bool stretchSvgRoot(std::string& data, int width, int height) {
    const size_t open = data.find("<svg");
    if (open == std::string::npos) return false;
    const size_t close = data.find('>', open);
    if (close == std::string::npos) return false;
    // Works on a copy of the attributes, so a return of false further down leaves data untouched.
    std::string tag = data.substr(open + 4, close - open - 4);
    // The old attributes are cut out first, otherwise the tag would carry two of the same name
    // once the new ones go in.
    for (const char* name : {"width", "height", "preserveAspectRatio"}) {
        const std::string key = name;
        size_t pos = 0;
        while ((pos = tag.find(key, pos)) != std::string::npos) {
            // White space must stand before the name, so the "width" in stroke-width="2" is left
            // alone.
            const bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(tag[pos - 1]));
            size_t eq = pos + key.size();
            while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
            // The name was part of another word or of a value, so the search goes on behind it.
            if (!boundary || eq >= tag.size() || tag[eq] != '=') {
                pos += key.size();
                continue;
            }
            size_t q = eq + 1;
            while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
            // The value ends at the same kind of quote that opened it. A value with no quote, or
            // one never closed, makes the whole call fail.
            const size_t end = q < tag.size() && (tag[q] == '"' || tag[q] == '\'') ? tag.find(tag[q], q + 1)
                                                                                 : std::string::npos;
            if (end == std::string::npos) return false;
            // pos stays where it is: the text after the cut has moved up to it, and the search
            // resumes there.
            tag.erase(pos, end + 1 - pos);
        }
    }
    // The fixed text is 46 characters and an int takes at most 11, so the longest result, 69 bytes
    // with its terminator, fits.
    char size[96];
    std::snprintf(size, sizeof size, " width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", width, height);
    // For 64 x 32, <svg width="10" viewBox="0 0 10 10"> becomes <svg width="64" height="32"
    // preserveAspectRatio="none" viewBox="0 0 10 10">, apart from spacing.
    data.replace(open + 4, close - open - 4, size + tag);
    return true;
}

}  // namespace

// The alive_ flag is shared with the textures made here, and the destructor sets it to false so
// that they can tell the native renderer is gone.
Renderer::Renderer(void* nativeRenderer)
    : native_(nativeRenderer), alive_(std::make_shared<bool>(true)) {
    SDL_SetRenderDrawBlendMode(sdl(native_), SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    // Only SDL's software renderer takes the blit path in flush(). If the query fails, batches go
    // out as geometry.
    blitQuads_ = SDL_GetRendererInfo(sdl(native_), &info) == 0 && info.name && std::string_view(info.name) == "software";
    // Gives y a height to be turned over with even before the first beginFrame.
    outHeight_ = static_cast<float>(height());
    sprites_ = std::make_unique<SpriteCache>(*this);
    text_ = std::make_unique<TextRenderer>(*this);
    // Room for 1024 quads, at four vertices and six indices a quad, before the lists have to grow.
    vertices_.reserve(4096);
    indices_.reserve(6144);
}

Renderer::~Renderer() {
    // Cached textures go first, while the native renderer still exists; any Texture held
    // elsewhere afterwards no longer frees itself.
    text_.reset();
    sprites_.reset();
    *alive_ = false;
}

// Asks SDL at each call for the output size in pixels, which can differ from the window's size on
// high-density screens.
int Renderer::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl(native_), &w, &h);
    return w;
}

// The live height; drawing uses outHeight_, the copy taken at beginFrame.
int Renderer::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl(native_), &w, &h);
    return h;
}

// Leaves shade_ alone, as endFrame resets it: a shade set before this call already darkens the
// clear colour.
void Renderer::beginFrame(Color clearColor) {
    stats_ = {};
    // Read once a frame, so vertices and clip rects are turned over about the same height even if
    // the output changes size midway.
    outHeight_ = static_cast<float>(height());
    // A pushClip left without its popClip must not cut into the new frame.
    clips_.clear();
    SDL_RenderSetClipRect(sdl(native_), nullptr);
    clear(clearColor);
}

// Draws through the main paths once (untextured fill, linear and nearest textures, a rotated
// quad), so that their first-use cost falls here and not in a shown frame. It begins a frame of
// its own, so it must not be called in the middle of one.
void Renderer::warmUp() {
    const uint32_t white[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0x80ffffffu};
    auto linear = createTexture(2, 2, white);
    auto nearest = createTexture(2, 2, white);
    if (nearest) SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(nearest->native()), SDL_ScaleModeNearest);
    beginFrame(Color::black());
    const Vec2 full = size();
    fillRect({0.0f, 0.0f, full.x, full.y}, Color{0.0f, 0.0f, 0.0f, 0.5f});
    Quad q;
    q.pivot = {0.0f, 0.0f};
    q.size = full;
    q.color = Color{1.0f, 1.0f, 1.0f, 0.5f};
    // Either texture may be null if its creation failed; the rest still warms up.
    for (const auto& t : {linear, nearest}) {
        if (t) drawTexture(*t, {}, q);
    }
    q.rotation = 30.0f;
    if (linear) drawTexture(*linear, {}, q);
    flush();
    // Reading a pixel back makes SDL carry out its queued commands before returning. The value
    // itself is not used.
    uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(sdl(native_), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    // Leaves a black target and zero counts, so the trial draws show up neither on screen nor in
    // the stats.
    clear(Color::black());
    stats_ = {};
}

void Renderer::endFrame() {
    // Must come before the clip is lifted, or the last batch would be drawn unclipped, and before
    // the stats are copied, so that its draw call is counted.
    flush();
    // A shade lasts for one frame and has to be set again for the next.
    shade_ = 1.0f;
    clips_.clear();
    SDL_RenderSetClipRect(sdl(native_), nullptr);
    text_->endFrame();
    stats_.textures = static_cast<int>(sprites_->size());
    lastStats_ = stats_;
}

void Renderer::clear(Color c) {
    // Geometry still waiting would be wiped by the clear anyway, so it is dropped rather than
    // sent.
    vertices_.clear();
    indices_.clear();
    SDL_SetRenderDrawColor(sdl(native_), toByte(c.r * shade_), toByte(c.g * shade_), toByte(c.b * shade_),
                           toByte(c.a));
    // Clearing ignores the clip rect in SDL2's renderers, so this covers the whole target.
    SDL_RenderClear(sdl(native_));
    // Untextured geometry and rect fills take their blending from this renderer state, where
    // textures carry their own.
    SDL_SetRenderDrawBlendMode(sdl(native_), SDL_BLENDMODE_BLEND);
}

// Sends the waiting batch with the current texture and clip, then empties it even if SDL failed.
// The batch holds only a pointer to its texture, so that texture must live until this has run.
void Renderer::flush() {
    if (indices_.empty()) return;
    // The cast below reads our vertices as SDL's, so the fields must keep SDL's order as well:
    // position, four colour bytes, texture coordinates. The assert checks the size alone.
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
    SDL_Texture* tex = batchTexture_ ? static_cast<SDL_Texture*>(batchTexture_->native()) : nullptr;
    const int rc = blitQuads_ ? flushAsBlits(tex)
                              : SDL_RenderGeometry(sdl(native_), tex, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                                                   static_cast<int>(vertices_.size()), indices_.data(),
                                                   static_cast<int>(indices_.size()));
    if (rc != 0) {
        // One warning for the whole run, since a failing renderer would otherwise log at every
        // batch.
        static bool warned = false;
        if (!warned) {
            warned = true;
            logWarning(std::string("render: drawing failed: ") + SDL_GetError());
        }
    }
    // Counts batches: one that flushAsBlits splits into fifty blits still adds one.
    ++stats_.drawCalls;
    vertices_.clear();
    indices_.clear();
}

// The software renderer fills triangles pixel by pixel through a general rasteriser, several
// times slower than its scaled (and rotated) blits. On it each queued quad goes out as one
// blit, or as a rect fill when untextured and upright; lone triangles still go as geometry.
int Renderer::flushAsBlits(void* nativeTexture) {
    SDL_Renderer* r = sdl(native_);
    auto* tex = static_cast<SDL_Texture*>(nativeTexture);
    // Texture coordinates run from 0 to 1, while a blit wants its source in pixels; these sizes
    // convert them.
    const float tw = batchTexture_ ? static_cast<float>(batchTexture_->width()) : 0.0f;
    const float th = batchTexture_ ? static_cast<float>(batchTexture_->height()) : 0.0f;
    int rc = 0;
    size_t triFrom = 0, triTo = 0;  // a run of lone triangles waiting, indices [triFrom, triTo)
    // Sends the waiting run of triangles. The mods are reset because an earlier blit in the batch
    // may have left its tint there, while triangles carry their colour in the vertices.
    auto sendTriangles = [&]() {
        if (triTo > triFrom) {
            if (tex) {
                SDL_SetTextureColorMod(tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(tex, 255);
            }
            // SDL returns 0 or a negative number, so or-ing the results keeps a failure visible to
            // flush() while the rest is still drawn.
            rc |= SDL_RenderGeometry(r, tex, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                                     static_cast<int>(vertices_.size()), indices_.data() + triFrom,
                                     static_cast<int>(triTo - triFrom));
        }
        triFrom = triTo;
    };
    const size_t n = indices_.size();
    for (size_t k = 0; k + 2 < n;) {
        // Indices 4 5 6 4 6 7 are a quad; two triangles in a row, 0 1 2 3 4 5, fail at the fourth
        // index, which is 3 and not 0.
        const int i0 = indices_[k];
        // queueQuad writes four fresh vertices and (0 1 2, 0 2 3); queueTriangle three and (0 1 2).
        const bool quad = k + 5 < n && indices_[k + 3] == i0 && indices_[k + 1] == i0 + 1 &&
                          indices_[k + 2] == i0 + 2 && indices_[k + 4] == i0 + 2 && indices_[k + 5] == i0 + 3;
        if (!quad) {
            if (triTo != k) triFrom = k;
            k += 3;
            triTo = k;
            continue;
        }
        // Triangles queued before this quad must be painted before it, or the overlap would come
        // out in the wrong order.
        sendTriangles();
        k += 6;
        triFrom = triTo = k;
        const Vertex* v = &vertices_[static_cast<size_t>(i0)];
        // Corners in SDL's pixels (y down): bottom-left, bottom-right, top-right, top-left.
        const float ex = v[1].x - v[0].x, ey = v[1].y - v[0].y;
        // The vector e runs along the bottom edge and f up the left one. With y down, an upright
        // quad has e = (w, 0) and f = (0, -h).
        const float fx = v[3].x - v[0].x, fy = v[3].y - v[0].y;
        // Edge lengths give the unrotated size and the middle of the diagonal gives the centre, so
        // dst is the quad before its turn about that centre.
        const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
        const float cx = (v[0].x + v[2].x) * 0.5f, cy = (v[0].y + v[2].y) * 0.5f;
        // SDL turns clockwise in degrees, which matches atan2 with y down: a quad turned 30
        // degrees anticlockwise has its bottom edge rising, so ey is negative and the angle is
        // -30.
        const double angle = std::atan2(ey, ex) * 180.0 / std::numbers::pi;
        // Within a thousandth of a pixel the edges count as straight. The signs also rule out
        // mirrored or half-turned quads, which then go as geometry.
        const bool upright = std::fabs(ey) < 1e-3f && ex > 0.0f && std::fabs(fx) < 1e-3f && fy < 0.0f;
        const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        if (!tex) {
            if (!upright) {
                const int quadIdx[6] = {i0, i0 + 1, i0 + 2, i0, i0 + 2, i0 + 3};
                rc |= SDL_RenderGeometry(r, nullptr, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                                         static_cast<int>(vertices_.size()), quadIdx, 6);
                continue;
            }
            // One colour is enough for the fill, since queueQuad gives its four corners the same
            // one.
            SDL_SetRenderDrawColor(r, v[0].r, v[0].g, v[0].b, v[0].a);
            rc |= SDL_RenderFillRectF(r, &dst);
            continue;
        }
        // The blit turns by the angle of the bottom edge, so corner 0 lands on the rect's left
        // edge; a quad with mirrored corners has corner 0 on its top edge instead.
        const bool cornerZeroOnTop = ex * fy - ey * fx > 0.0f;
        int flip = SDL_FLIP_NONE;
        // Corner 1 shares the bottom edge with corner 0, and corner 3 the left edge, so these four
        // values describe the whole mapping.
        const float u0 = v[0].u, u1 = v[1].u, vBottom = v[0].v, vTop = v[3].v;
        if (u1 < u0) flip |= SDL_FLIP_HORIZONTAL;
        // Unflipped and upright, the bottom has v = 1 and the top v = 0, so no flip is set; flipY
        // swaps the two and sets it.
        if (cornerZeroOnTop ? vBottom > vTop : vTop > vBottom) flip |= SDL_FLIP_VERTICAL;
        // The source rect must have a positive size, so the direction lives in the flip flags and
        // the rect takes the ordered bounds.
        const float uLo = std::min(u0, u1), uHi = std::max(u0, u1);
        const float vLo = std::min(vTop, vBottom), vHi = std::max(vTop, vBottom);
        // Both edges are rounded and then subtracted, so neighbouring slices share their border:
        // an edge at 10.4 ends one slice at 10 and starts the next at 10. A source thinner than a
        // pixel still takes one.
        const int sx = static_cast<int>(std::lround(uLo * tw)), sy = static_cast<int>(std::lround(vLo * th));
        const SDL_Rect src{sx, sy, std::max(1, static_cast<int>(std::lround(uHi * tw)) - sx),
                           std::max(1, static_cast<int>(std::lround(vHi * th)) - sy)};
        SDL_SetTextureColorMod(tex, v[0].r, v[0].g, v[0].b);
        SDL_SetTextureAlphaMod(tex, v[0].a);
        // The null centre means SDL turns the picture about the middle of dst, as dst was laid out
        // for.
        rc |= SDL_RenderCopyExF(r, tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
    // Sends the triangles that end the batch, as no quad follows to do it.
    sendTriangles();
    // The mods belong to the texture and would tint its next use.
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    return rc;
}

// A null texture means untextured. The flush has to come before the assignment, because it draws
// with batchTexture_.
void Renderer::switchTexture(const Texture* texture) {
    if (texture == batchTexture_) return;
    flush();
    batchTexture_ = texture;
}

// Corners come in the order bottom-left, bottom-right, top-right, top-left for an upright quad,
// with y up; flushAsBlits relies on that order.
void Renderer::queueQuad(const Texture* texture, const Vec2 corners[4], const Vec2 uv[4], Color color) {
    // Returning before switchTexture keeps a dry run from sending the waiting batch.
    if (dryRun_) return;
    switchTexture(texture);
    const int base = static_cast<int>(vertices_.size());
    // Shade darkens the colour but not alpha, so a translucent quad covers as much as before.
    const uint8_t r = toByte(color.r * shade_), g = toByte(color.g * shade_), b = toByte(color.b * shade_),
                  a = toByte(color.a);
    for (int i = 0; i < 4; ++i) {
        // SDL has y down: at an output height of 720, y = 0 lands at 720 and y = 700 at 20.
        vertices_.push_back({corners[i].x, outHeight_ - corners[i].y, r, g, b, a, uv[i].x, uv[i].y});
    }
    // flushAsBlits recognises a quad by exactly this pattern, so the two must change together.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    for (int i : idx) indices_.push_back(base + i);
    ++stats_.quads;
}

// Takes three new vertices even where a fan shares points, and leaves stats_.quads alone; the
// rounded rect and the filled circle add one for their whole fan.
void Renderer::queueTriangle(const Vec2& p0, const Vec2& p1, const Vec2& p2, Color color) {
    if (dryRun_) return;
    switchTexture(nullptr);
    const int base = static_cast<int>(vertices_.size());
    const uint8_t r = toByte(color.r * shade_), g = toByte(color.g * shade_), b = toByte(color.b * shade_),
                  a = toByte(color.a);
    for (const Vec2* p : {&p0, &p1, &p2}) {
        vertices_.push_back({p->x, outHeight_ - p->y, r, g, b, a, 0.0f, 0.0f});
    }
    for (int i = 0; i < 3; ++i) indices_.push_back(base + i);
}

// One axis-aligned rect of the quad's local space (relative to its pivot, before rotation), with
// its texture coordinates.
void Renderer::queueLocalRect(const Texture* texture, const Quad& quad, Vec2 lo, Vec2 hi, Vec2 uvLo,
                              Vec2 uvHi, float cosA, float sinA) {
    // Anticlockwise from the bottom-left, the order queueQuad expects.
    const Vec2 local[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i) {
        // Turns anticlockwise with y up, then moves the pivot to the quad's position: at 90
        // degrees, local (1, 0) becomes (0, 1).
        corners[i] = {quad.position.x + local[i].x * cosA - local[i].y * sinA,
                      quad.position.y + local[i].x * sinA + local[i].y * cosA};
    }
    // Texture v grows downwards: the bottom edge of the rect samples uvHi.y.
    const Vec2 uv[4] = {{uvLo.x, uvHi.y}, {uvHi.x, uvHi.y}, {uvHi.x, uvLo.y}, {uvLo.x, uvLo.y}};
    queueQuad(texture, corners, uv, quad.color);
}

void Renderer::drawTexture(const Texture& texture, const Rect& source, const Quad& quad) {
    const float tw = static_cast<float>(texture.width());
    const float th = static_cast<float>(texture.height());
    // The source is in texture pixels; one without a positive width stands for the whole texture.
    Rect src = source.width > 0.0f ? source : Rect{0, 0, tw, th};
    float u0 = src.x / tw, u1 = (src.x + src.width) / tw;
    float v0 = src.y / th, v1 = (src.y + src.height) / th;
    // A flip swaps texture coordinates only, so the picture is mirrored inside the same rect and
    // the pivot does not move.
    if (quad.flipX) std::swap(u0, u1);
    if (quad.flipY) std::swap(v0, v1);
    const float a = quad.rotation * kDegToRad;
    // The pivot is a fraction of the size: 0.5 on a width of 100 puts the edges at -50 and 50
    // around the position.
    const Vec2 lo{-quad.pivot.x * quad.size.x, -quad.pivot.y * quad.size.y};
    const Vec2 hi{lo.x + quad.size.x, lo.y + quad.size.y};
    queueLocalRect(&texture, quad, lo, hi, {u0, v0}, {u1, v1}, std::cos(a), std::sin(a));
}

void Renderer::drawSprite(const Sprite& sprite, const Quad& quad) {
    if (!sprite.texture) return;
    const Rect src = sprite.sourceRect();
    // Without borders there is nothing to slice, and the natural size is divided by below, so it
    // must be positive.
    if (sprite.border.empty() || sprite.naturalSize.x <= 0.0f || sprite.naturalSize.y <= 0.0f) {
        drawTexture(*sprite.texture, src, quad);
        return;
    }
    // Nine-slice: corners keep their aspect, edges stretch along one axis, the middle along both.
    const Texture& tex = *sprite.texture;
    const float tw = static_cast<float>(tex.width()), th = static_cast<float>(tex.height());
    const Vec2 size{std::fabs(quad.size.x), std::fabs(quad.size.y)};
    // Screen pixels per design unit, from the tighter axis: a 100 x 50 design drawn at 300 x 100
    // gives min(3, 2) = 2, so a border of 10 is 20 pixels wide.
    const float k = std::min(size.x / sprite.naturalSize.x, size.y / sprite.naturalSize.y);
    // Texture pixels per design unit: a source 200 pixels wide for a design of 100 gives 2, so a
    // border of 10 covers 20 of them.
    const float texPerDesign = src.width / sprite.naturalSize.x;
    const Border& b = sprite.border;
    // Screen-space insets, shrunk together if they would overlap.
    float left = b.left * k, right = b.right * k, bottom = b.bottom * k, top = b.top * k;
    // Two insets of 30 in a width of 40 are scaled by 40/60 to 20 each, which leaves no middle
    // column.
    if (left + right > size.x && left + right > 0) {
        const float f = size.x / (left + right);
        left *= f;
        right *= f;
    }
    if (bottom + top > size.y && bottom + top > 0) {
        const float f = size.y / (bottom + top);
        bottom *= f;
        top *= f;
    }
    const Vec2 lo{-quad.pivot.x * size.x, -quad.pivot.y * size.y};
    // Four cuts an axis bound the three columns and rows, running left to right and bottom to top.
    float xs[4] = {lo.x, lo.x + left, lo.x + size.x - right, lo.x + size.x};
    float ys[4] = {lo.y, lo.y + bottom, lo.y + size.y - top, lo.y + size.y};
    if (quad.rotation == 0.0f) {
        // Upright pieces meet on whole pixels: edges that fall between pixels would be rounded
        // piece by piece and leave a seam (or a doubled line) at fractional scales.
        for (float& x : xs) x = std::round(quad.position.x + x) - quad.position.x;
        for (float& y : ys) y = std::round(quad.position.y + y) - quad.position.y;
    }
    // The same cuts in the texture. Insets shrunk on screen still show their whole border here,
    // only smaller.
    float us[4] = {src.x, src.x + b.left * texPerDesign, src.x + src.width - b.right * texPerDesign,
                   src.x + src.width};
    // Texture rows run top-down: the bottom slice is at the end of the source rect.
    float vs[4] = {src.y + src.height, src.y + src.height - b.bottom * texPerDesign,
                   src.y + b.top * texPerDesign, src.y};
    for (float& u : us) u /= tw;
    for (float& v : vs) v /= th;
    if (quad.flipX) {
        std::reverse(std::begin(us), std::end(us));
    }
    if (quad.flipY) {
        std::reverse(std::begin(vs), std::end(vs));
    }
    const float a = quad.rotation * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    for (int row = 0; row < 3; ++row) {
        // Empty strips are skipped: borders on the left and right alone leave the outer rows
        // without height, so three quads are queued instead of nine.
        if (ys[row + 1] - ys[row] <= 0.0f) continue;
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] - xs[col] <= 0.0f) continue;
            // Rows go upwards, so vs[row] is the lower edge and belongs in the high v that
            // queueLocalRect gives to the bottom.
            queueLocalRect(&tex, quad, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]},
                           {us[col], vs[row + 1]}, {us[col + 1], vs[row]}, c, s);
        }
    }
}

void Renderer::fillQuad(const Quad& quad) {
    const float a = quad.rotation * kDegToRad;
    const Vec2 lo{-quad.pivot.x * quad.size.x, -quad.pivot.y * quad.size.y};
    const Vec2 hi{lo.x + quad.size.x, lo.y + quad.size.y};
    queueLocalRect(nullptr, quad, lo, hi, {0, 0}, {0, 0}, std::cos(a), std::sin(a));
}

// The rect's x and y are its lower-left corner. With no pivot or rotation it goes straight to
// queueQuad.
void Renderer::fillRect(const Rect& rect, Color color) {
    const Vec2 corners[4] = {{rect.x, rect.y}, {rect.x + rect.width, rect.y},
                             {rect.x + rect.width, rect.y + rect.height}, {rect.x, rect.y + rect.height}};
    const Vec2 uv[4] = {};
    queueQuad(nullptr, corners, uv, color);
}

void Renderer::fillRoundedRect(const Rect& rect, float radius, Color color) {
    // At most half the shorter side, so opposite corners never overlap: a 100 x 40 rect asked for
    // 50 gets 20 and becomes a pill.
    radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (radius < 0.5f) {
        fillRect(rect, color);
        return;
    }
    // A convex outline (four quarter circles) filled as a fan from the centre.
    const int perCorner = std::clamp(static_cast<int>(radius / 2.0f), 4, 16);
    // The order is top-right, top-left, bottom-left, bottom-right, so that corner n covers the
    // quarter turn starting at n * 90 degrees.
    const Vec2 centers[4] = {{rect.x + rect.width - radius, rect.y + rect.height - radius},
                             {rect.x + radius, rect.y + rect.height - radius},
                             {rect.x + radius, rect.y + radius},
                             {rect.x + rect.width - radius, rect.y + radius}};
    const Vec2 mid = rect.center();
    Vec2 prev{};
    bool havePrev = false;
    Vec2 first{};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= perCorner; ++i) {
            // Corner 1 at step 5 of 10 gives 1.5 quarter turns, which is 135 degrees.
            const float ang = (static_cast<float>(corner) + static_cast<float>(i) / perCorner) *
                              std::numbers::pi_v<float> * 0.5f;
            const Vec2 p{centers[corner].x + std::cos(ang) * radius, centers[corner].y + std::sin(ang) * radius};
            // The fan needs two outline points, so the first is only remembered. Going from one
            // corner to the next, the same step draws the straight side.
            if (havePrev) {
                queueTriangle(mid, prev, p, color);
            } else {
                first = p;
            }
            prev = p;
            havePrev = true;
        }
    }
    // Closes the outline from the last point back to the first.
    queueTriangle(mid, prev, first, color);
    ++stats_.quads;
}

// The border lies inside the rect. The side bars stop short of the top and bottom ones, so a
// translucent colour is not blended twice in the corners.
void Renderer::drawRectOutline(const Rect& r, Color color, float t) {
    fillRect({r.x, r.y, r.width, t}, color);
    fillRect({r.x, r.y + r.height - t, r.width, t}, color);
    fillRect({r.x, r.y + t, t, r.height - 2 * t}, color);
    fillRect({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, color);
}

void Renderer::drawLine(Vec2 a, Vec2 b, Color color, float thickness) {
    const Vec2 d = b - a;
    const float len = d.length();
    // A line this short has no usable direction, and its length is divided by next.
    if (len < 1e-4f) return;
    // Half the thickness, at right angles to the line: from (0, 0) to (10, 0) with thickness 2 it
    // is (0, 1), so the quad spans y from -1 to 1.
    const Vec2 n = Vec2{-d.y, d.x} * (thickness * 0.5f / len);
    const Vec2 corners[4] = {a - n, b - n, b + n, a + n};
    const Vec2 uv[4] = {};
    queueQuad(nullptr, corners, uv, color);
}

void Renderer::drawCircle(Vec2 center, float radius, Color color, float thickness) {
    if (radius <= 0.0f) return;
    const int segments = std::clamp(static_cast<int>(radius * 0.5f), 16, 96);
    // The ring straddles the radius: 50 with thickness 4 runs from 48 to 52. A thickness over
    // twice the radius fills the middle rather than turning inside out.
    const float inner = std::max(0.0f, radius - thickness * 0.5f);
    const float outer = radius + thickness * 0.5f;
    const Vec2 uv[4] = {};
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * std::numbers::pi_v<float> * i / segments;
        const float a1 = 2.0f * std::numbers::pi_v<float> * (i + 1) / segments;
        const Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const Vec2 corners[4] = {center + d0 * inner, center + d1 * inner, center + d1 * outer,
                                 center + d0 * outer};
        queueQuad(nullptr, corners, uv, color);
    }
}

void Renderer::fillCircle(Vec2 center, float radius, Color color) {
    if (radius <= 0.0f) return;
    // Half the radius in segments, from 16 to 96: a radius of 100 gives 50.
    const int segments = std::clamp(static_cast<int>(radius * 0.5f), 16, 96);
    Vec2 prev{center.x + radius, center.y};
    // Counts up to segments inclusive, so the last point is back at angle 0 and closes the circle.
    for (int i = 1; i <= segments; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * i / segments;
        const Vec2 p{center.x + std::cos(a) * radius, center.y + std::sin(a) * radius};
        queueTriangle(center, prev, p, color);
        prev = p;
    }
    ++stats_.quads;
}

void Renderer::fillTriangles(const Vec2* points, size_t count, Color color) {
    // Takes the points three at a time; one or two left over at the end are ignored.
    for (size_t i = 0; i + 2 < count; i += 3) queueTriangle(points[i], points[i + 1], points[i + 2], color);
}

void Renderer::drawText(std::string_view text, const Rect& box, const TextStyle& style) {
    // A dry run (getting a scene ready) asks for the lines, to be made over the next frames.
    if (dryRun_) {
        text_->prepare(text, box, style);
        return;
    }
    text_->draw(text, box, style);
}

Vec2 Renderer::measureText(std::string_view text, const TextStyle& style, float maxWidth) {
    return text_->measure(text, style, maxWidth);
}

void Renderer::pushClip(const Rect& rect) {
    // A nested clip can only narrow the one around it.
    Rect r = clips_.empty() ? rect : Rect::intersect(clips_.back(), rect);
    // Quads already queued belong to the old clip, so they go out before it changes.
    flush();
    clips_.push_back(r);
    applyClip();
}

void Renderer::popClip() {
    // A pop too many does nothing.
    if (clips_.empty()) return;
    flush();
    clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(sdl(native_), nullptr);
        return;
    }
    const Rect& r = clips_.back();
    // Edges round outwards, so a pixel the rect only partly covers is still drawn.
    const int x0 = static_cast<int>(std::floor(r.x));
    const int x1 = static_cast<int>(std::ceil(r.x + r.width));
    // Turned over as the vertices are: at height 720, a rect at y 100 and 50 high has its top at
    // 570 and its bottom at 620.
    const int top = static_cast<int>(std::floor(outHeight_ - (r.y + r.height)));
    const int bottom = static_cast<int>(std::ceil(outHeight_ - r.y));
    // SDL treats an empty clip rect as "no clipping"; a 0x0 rect off-screen clips everything.
    SDL_Rect sr{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    if (sr.w == 0 || sr.h == 0) sr = {-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl(native_), &sr);
}

// The pixels are w * h, tightly packed, as bytes in the order red, green, blue, alpha. Failure is
// logged and gives null, which callers must check.
std::shared_ptr<Texture> Renderer::createTexture(int w, int h, const uint32_t* rgba) {
    SDL_Texture* t = SDL_CreateTexture(sdl(native_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        logWarning(std::string("render: cannot create a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return std::make_shared<Texture>(t, w, h, alive_);
}

// Replaces the whole picture, so rgba must hold the texture's full width times height.
void Renderer::updateTexture(Texture& texture, const uint32_t* rgba) {
    if (!texture.native()) return;
    SDL_UpdateTexture(static_cast<SDL_Texture*>(texture.native()), nullptr, rgba, texture.width() * 4);
}

std::shared_ptr<Texture> Renderer::loadImage(const std::string& path, int w, int h, std::string& error, bool nearest,
                                             bool stretch) {
    void* surface = rasteriseImage(path, w, h, error, stretch);
    // textureFromImage takes the surface over, so nothing is freed here. On null, error says which
    // of the two steps failed.
    return surface ? textureFromImage(surface, path, error, nearest) : nullptr;
}

// Uses no native renderer. The caller owns the returned surface and must hand it to
// textureFromImage or freeImage. The size and stretch matter for SVG files only; other images keep
// their own size.
void* Renderer::rasteriseImage(const std::string& path, int w, int h, std::string& error, bool stretch) {
    SDL_Surface* surface = nullptr;
    if (const std::string problem = plainFileProblem(path, true); !problem.empty()) {
        // rfind from position 0 is a test for a prefix: that one problem gets its own wording, the
        // others follow the path as they are.
        error = problem.rfind("cannot be opened", 0) == 0 ? "cannot open '" + path + "'" : "'" + path + "' " + problem;
        return nullptr;
    }
    if (endsWithSvg(path)) {
        std::string data;
        if (!readPlainFile(path, data, error, kMaxSvgBytes)) return nullptr;
        // Refuse files that are plainly not SVG here: the SVG reader leaks on some parse failures.
        if (data.find("<svg") == std::string::npos) {
            error = "'" + path + "' is not an SVG image (no <svg> element)";
            return nullptr;
        }
        if (stretch && w > 0 && h > 0 && !stretchSvgRoot(data, w, h)) {
            error = "'" + path + "' has no complete <svg> element";
            return nullptr;
        }
        // The stream reads straight from data without copying, so data must outlive the load.
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
        surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        // The SVG loader leaves the stream open, so it is closed here whether or not loading
        // worked.
        if (rw) SDL_RWclose(rw);
    } else {
        surface = IMG_Load(path.c_str());
    }
    if (!surface) error = "cannot read image '" + path + "': " + IMG_GetError();
    return surface;
}

void Renderer::freeImage(void* surface) {
    if (surface) SDL_FreeSurface(static_cast<SDL_Surface*>(surface));
}

// Takes ownership of a surface that must not be null and frees it whether or not a texture comes
// out, so the caller must not touch it afterwards.
std::shared_ptr<Texture> Renderer::textureFromImage(void* image, const std::string& path, std::string& error,
                                                    bool nearest) {
    auto* surface = static_cast<SDL_Surface*>(image);
    const bool opaque = imageOpaque(surface);
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(native_), surface);
    // The size, like the opacity above, has to be read before the surface is freed.
    const int tw = surface->w, th = surface->h;
    SDL_FreeSurface(surface);
    if (!t) {
        error = "cannot make a texture of '" + path + "': " + SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    auto tex = std::make_shared<Texture>(t, tw, th, alive_);
    tex->label = path;
    tex->opaque = opaque;
    return tex;
}

// The contents are undefined until uploadRows or uploadImageRows has covered every row. Uploads do
// not convert pixels, so the format must be that of the image to come, as imageFormat gives it.
std::shared_ptr<Texture> Renderer::emptyTexture(int w, int h, uint32_t format, const std::string& label,
                                                std::string& error, bool nearest) {
    SDL_Texture* t = SDL_CreateTexture(sdl(native_), format, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        error = "cannot make a texture of '" + label + "': " + SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    auto tex = std::make_shared<Texture>(t, w, h, alive_);
    tex->label = label;
    return tex;
}

// Here pixels points at the first row of the band, not of the image, with rows packed at four
// bytes a pixel; uploadImageRows finds its own offset instead.
void Renderer::uploadRows(Texture& texture, const uint32_t* pixels, int firstRow, int rows) {
    if (!texture.native() || rows <= 0) return;
    const SDL_Rect band{0, firstRow, texture.width(), rows};
    SDL_UpdateTexture(static_cast<SDL_Texture*>(texture.native()), &band, pixels, texture.width() * 4);
}

uint32_t Renderer::imageFormat(void* image) { return image ? static_cast<SDL_Surface*>(image)->format->format : 0; }

// The pixels stay the image's own and end with it. Null means they cannot be read directly, and
// pitch is then left unset.
const uint32_t* Renderer::imagePixels(void* image, size_t& pitch) {
    auto* surface = static_cast<SDL_Surface*>(image);
    // Surfaces made in memory (as the SVG reader's are) need no lock.
    if (!surface || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return nullptr;
    // The pitch is handed out in pixels, not bytes: 400 bytes a row become 100.
    pitch = static_cast<size_t>(surface->pitch) / 4;
    return static_cast<const uint32_t*>(surface->pixels);
}

// The band must lie inside both image and texture, and the image must not be null. Steps by the
// surface's pitch, since its rows may be padded.
void Renderer::uploadImageRows(Texture& texture, void* image, int firstRow, int rows) {
    auto* surface = static_cast<SDL_Surface*>(image);
    if (!texture.native() || rows <= 0) return;
    const SDL_Rect band{0, firstRow, surface->w, rows};
    SDL_LockSurface(surface);
    SDL_UpdateTexture(static_cast<SDL_Texture*>(texture.native()), &band,
                      static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(firstRow) * surface->pitch,
                      surface->pitch);
    SDL_UnlockSurface(surface);
}

// True only when it is certain: a null image or one without four bytes a pixel gives false. A
// format without alpha bits is opaque as it stands, otherwise the scan stops at the first pixel
// short of full alpha.
bool Renderer::imageOpaque(void* image) {
    auto* surface = static_cast<SDL_Surface*>(image);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    const uint32_t mask = surface->format->Amask;
    if (mask == 0) return true;
    SDL_LockSurface(surface);
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & mask) != mask) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return opaque;
}

int Renderer::imageWidth(void* image) { return image ? static_cast<SDL_Surface*>(image)->w : 0; }
int Renderer::imageHeight(void* image) { return image ? static_cast<SDL_Surface*>(image)->h : 0; }

// Sends the waiting batch first so the picture includes it. Rows come top first, unlike the y-up
// coordinates used for drawing.
bool Renderer::readPixels(std::vector<uint32_t>& rgba, int& w, int& h) {
    flush();
    w = width();
    h = height();
    rgba.assign(static_cast<size_t>(w) * h, 0);
    return SDL_RenderReadPixels(sdl(native_), nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

// Here y counts upwards as in drawing: at height 720, y = 0 reads row 719. A failed read gives the
// clear colour. Each call flushes and waits for the renderer, so it is slow in a loop.
Color Renderer::pixel(int x, int y) {
    flush();
    const int h = height();
    SDL_Rect r{x, h - 1 - y, 1, 1};
    uint8_t p[4] = {0, 0, 0, 0};
    if (SDL_RenderReadPixels(sdl(native_), &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return Color::clear();
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace eng
