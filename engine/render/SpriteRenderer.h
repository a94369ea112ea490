#pragma once
// Draws a sprite at its object's transform in the world.
//
// Size: in Simple mode the sprite covers its natural size (design pixels / pixelsPerUnit world
// units) times the transform's scale, so non-uniform scale stretches it. In Sliced mode it
// covers `size` world units (times scale) and a sprite with a border keeps its edges
// unstretched. SVG sprites are rasterised for the screen's density (and the object's scale),
// cached, and re-rasterised when the density changes notably.
//
// Scene JSON: {"type": "SpriteRenderer", "sprite": "sprites/balls/ball_normal.svg",
//   "color": "#FFFFFFFF", "sortingLayer": "Default" | int, "orderInLayer": 0,
//   "flipX": false, "flipY": false, "drawMode": "Simple" | "Sliced", "size": [w, h],
//   "pixelsPerUnit": 100, "pivot": [0.5, 0.5]}
#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRef.h"
#include "engine/render/Tintable.h"

namespace eng {

enum class SpriteDrawMode { Simple, Sliced };

class SpriteRenderer : public Renderable, public Tintable {
public:
    // Room for a sprite path in the copy draw() keeps, made with the object: a pooled object
    // that comes back with another sprite then draws without allocating.
    SpriteRenderer() { resolvedRef_.path.reserve(160); }

    SpriteRef sprite;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vec2 size{1.0f, 1.0f};        // Sliced mode: world units before scale
    float pixelsPerUnit = 100.0f;  // design pixels per world unit
    Vec2 pivot{0.5f, 0.5f};

    // World size before the transform's scale.
    Vec2 localSize() const;
    // Axis-aligned world bounds (position, scale and rotation applied).
    Vec2 boundsMin() const;
    Vec2 boundsMax() const;

    Color tint() const override { return color; }
    void setTint(Color c) override { color = c; }

    int draw(const WorldView& view) override;
    void prepare(const WorldView& view) override;
    const void* batchKey() const override;

private:
    // The texture size a draw through the view asks for: exact (rasterised at w x h, drawn
    // texel for texel) or the scale q snapped to eighth-octave steps. False when nothing shows.
    struct Want {
        Vec2 px;  // on-screen size
        bool exact = false;
        bool stretched = false;  // exact, and stretched along one axis: rasterised stretched
        int w = 0, h = 0;
        float q = 0.0f;
    };
    bool want(const WorldView& view, bool sizeChanged, Want& out) const;
    Sprite ask(const WorldView& view, const Want& w) const;

    Sprite resolved_;     // texture for the current density
    SpriteRef resolvedRef_;
    float resolvedScale_ = 0.0f;
    bool resolvedExact_ = false;  // resolved_ is rasterised at the size drawn, sampled nearest
    bool sizeChanged_ = false;    // its on-screen size has changed: it animates, draw it filtered
    Vec2 lastPx_{-1.0f, -1.0f};
};

}  // namespace eng
