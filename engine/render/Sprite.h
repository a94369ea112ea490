#pragma once
// A drawable image: a texture, the part of it to draw, and how big it is meant to be.
//
// Sizes are kept apart from the texture's resolution: `naturalSize` is the image's design size
// (an SVG's viewBox size), and the texture behind it may be rasterised at any density. World
// sprites cover naturalSize / pixelsPerUnit world units; UI images use naturalSize as their
// native size in canvas units.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

namespace eng {

struct Sprite {
    std::shared_ptr<Texture> texture;
    // Part of the texture to draw, in texture pixels with the origin at the texture's TOP-left
    // (the way image rows are stored). Zero width means the whole texture.
    Rect source;
    Vec2 naturalSize;            // design pixels
    float pixelsPerUnit = 100.0f;
    Vec2 pivot{0.5f, 0.5f};      // 0..1 of the size, from the bottom-left corner
    Border border;               // nine-slice insets in design pixels (empty: plain stretch)

    bool valid() const { return texture != nullptr; }
    Vec2 worldSize() const { return naturalSize / pixelsPerUnit; }
    // The source rect with the "whole texture" case filled in.
    Rect sourceRect() const {
        if (source.width > 0.0f || !texture) return source;
        return {0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    }
};

}  // namespace eng
