#pragma once
// Immediate-mode 2D drawing on the window or an offscreen target.
//
// All positions are screen pixels with the origin at the bottom-left corner and y up; rotations
// are degrees counter-clockwise. Textured and untextured quads are queued and sent to the GPU in
// runs: consecutive draws with the same texture and clip rect become one draw call. Anything
// that needs the pixels (present, screenshot, a clip change) flushes the queue first.
//
// A frame: beginFrame(clearColour) ... draws ... endFrame(); the Window presents.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextStyle.h"
#include "engine/render/Texture.h"

namespace eng {

class SpriteCache;
class TextRenderer;

// Where a quad goes: `position` is where the pivot lands, `size` is the quad's size in pixels,
// the quad turns about its pivot.
struct Quad {
    Vec2 position;
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};  // 0..1 of size, from the bottom-left corner
    float rotation = 0.0f;   // degrees counter-clockwise
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
};

struct RenderStats {
    int drawCalls = 0;   // batches sent to the GPU
    int sprites = 0;     // world sprites drawn (the render system counts these)
    int quads = 0;       // every quad queued (sprites, particles, UI, text)
    int textures = 0;    // live cached sprite textures
};

class Renderer {
public:
    // Wraps a native SDL_Renderer (the Window makes one). Takes no ownership.
    explicit Renderer(void* nativeRenderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Output size in pixels.
    int width() const;
    int height() const;
    Vec2 size() const { return {static_cast<float>(width()), static_cast<float>(height())}; }

    // Draws once with every kind of draw the game uses (filled, textured with linear and with
    // nearest sampling, blended) and waits for the result, then clears: a graphics driver
    // builds its drawing code on first use, which would otherwise land in the first frame.
    void warmUp();

    // While set, draws queue nothing and reach no pixel, but still ask for the sprite textures
    // they would draw with (text is skipped): for getting a scene ready before it shows.
    void setDryRun(bool dry) { dryRun_ = dry; }
    bool dryRun() const { return dryRun_; }
    // Multiplies the red, green and blue of everything drawn from now on (the clear included) by
    // `shade` (0..1), alpha untouched, until endFrame(). Under alpha blending that is the picture
    // seen through a black veil of alpha 1 - shade, without drawing the veil over every pixel.
    void setShade(float shade) { shade_ = clamp01(shade); }
    float shade() const { return shade_; }

    // --- Frame ---
    void beginFrame(Color clearColor);  // resets the stats, clears the target
    void endFrame();                    // flushes the queue; stats() then holds this frame's counts
    void clear(Color color);
    void flush();
    const RenderStats& stats() const { return lastStats_; }
    RenderStats& currentStats() { return stats_; }

    // --- Textures ---
    // An RGBA image (one uint32 per pixel, 0xAABBGGRR in memory order R,G,B,A), rows top first.
    std::shared_ptr<Texture> createTexture(int width, int height, const uint32_t* rgbaPixels);
    // Replaces all the pixels of a texture made by createTexture (its width x height).
    void updateTexture(Texture& texture, const uint32_t* rgbaPixels);
    // PNG/JPG at their size; SVG rasterised to fit width x height (aspect kept; 0 = natural),
    // or with stretch, filling width x height exactly (the art scaled along each axis apart).
    // nearest: sampled texel for texel, for a texture only ever drawn at its own size on whole
    // pixels; otherwise filtered linearly, for what is drawn scaled or rotated.
    std::shared_ptr<Texture> loadImage(const std::string& path, int width, int height,
                                       std::string& error, bool nearest = false, bool stretch = false);
    // loadImage in two halves: reading and rasterising the file (any thread; an SDL_Surface*,
    // null with error set), then making the texture of it (this renderer's thread; frees it).
    static void* rasteriseImage(const std::string& path, int width, int height, std::string& error,
                                bool stretch = false);
    std::shared_ptr<Texture> textureFromImage(void* surface, const std::string& path, std::string& error,
                                              bool nearest);
    static void freeImage(void* surface);
    // textureFromImage a band of rows at a time, so a big image need not be sent in one frame:
    // an empty texture of the given size and pixel format (imageFormat of the image it is for;
    // null with error set), then rows [firstRow, firstRow + rows) copied into it, from the image
    // or from 32-bit pixels, each row the texture's width, rows packed together.
    std::shared_ptr<Texture> emptyTexture(int width, int height, uint32_t format, const std::string& label,
                                          std::string& error, bool nearest);
    static void uploadImageRows(Texture& texture, void* surface, int firstRow, int rows);
    static void uploadRows(Texture& texture, const uint32_t* pixels, int firstRow, int rows);
    static uint32_t imageFormat(void* surface);
    // The image's pixels as 32-bit words, rows `pitch` words apart (null for other depths).
    static const uint32_t* imagePixels(void* surface, size_t& pitch);
    // Every pixel of the image is fully opaque (32-bit images; others read false). Any thread.
    static bool imageOpaque(void* surface);
    static int imageWidth(void* surface);
    static int imageHeight(void* surface);
    SpriteCache& sprites() { return *sprites_; }
    TextRenderer& text() { return *text_; }

    // --- Quads ---
    // `source` is in texture pixels, origin at the texture's top-left; zero width: all of it.
    void drawTexture(const Texture& texture, const Rect& source, const Quad& quad);
    // Draws the sprite's source rect; a sprite with a border is drawn nine-sliced, its edges
    // kept at border * (quad size / natural size) of the smaller axis scale.
    void drawSprite(const Sprite& sprite, const Quad& quad);
    void fillRect(const Rect& rect, Color color);
    void fillQuad(const Quad& quad);  // an untextured, possibly rotated quad
    void fillRoundedRect(const Rect& rect, float radius, Color color);
    void drawRectOutline(const Rect& rect, Color color, float thickness = 1.0f);
    void drawLine(Vec2 a, Vec2 b, Color color, float thickness = 1.0f);
    void drawCircle(Vec2 center, float radius, Color color, float thickness = 1.0f);
    void fillCircle(Vec2 center, float radius, Color color);
    // Raw triangles (three points each), untextured, one colour.
    void fillTriangles(const Vec2* points, size_t count, Color color);

    // --- Text (SDL_ttf) ---
    // Draws the text inside the box by the style's alignment. A box of zero size aligns at the
    // point (x, y): Left/Center/Right about x, Top/Middle/Bottom about y.
    void drawText(std::string_view text, const Rect& box, const TextStyle& style);
    // Size in pixels of the text's ink box as drawText would lay it out (maxWidth > 0 wraps).
    Vec2 measureText(std::string_view text, const TextStyle& style, float maxWidth = 0.0f);

    // --- Clipping ---
    // Later draws are clipped to the rect (intersected with the current clip) until popClip().
    void pushClip(const Rect& rect);
    void popClip();
    bool clipping() const { return !clips_.empty(); }

    // Reads the current target's pixels as RGBA (rows top first). Flushes first.
    bool readPixels(std::vector<uint32_t>& rgba, int& width, int& height);
    // Colour of one pixel, screen coordinates (origin bottom-left). For tests.
    Color pixel(int x, int y);

    void* native() const { return native_; }
    // True on SDL's software renderer, where queued quads are sent as blits (see flush()).
    bool blitsQuads() const { return blitQuads_; }

private:
    struct Vertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    void queueQuad(const Texture* texture, const Vec2 corners[4], const Vec2 uv[4], Color color);
    void queueTriangle(const Vec2& a, const Vec2& b, const Vec2& c, Color color);
    void switchTexture(const Texture* texture);
    void applyClip();
    int flushAsBlits(void* nativeTexture);

    void queueLocalRect(const Texture* texture, const Quad& quad, Vec2 lo, Vec2 hi, Vec2 uvLo,
                        Vec2 uvHi, float cosA, float sinA);

    void* native_;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<TextRenderer> text_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    const Texture* batchTexture_ = nullptr;
    std::vector<Rect> clips_;
    RenderStats stats_;
    RenderStats lastStats_;
    float outHeight_ = 0.0f;  // target height, for the flip to SDL's top-left origin
    bool blitQuads_ = false;  // the software renderer: quads as blits, not triangles
    bool dryRun_ = false;
    float shade_ = 1.0f;
};

}  // namespace eng
