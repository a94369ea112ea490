#pragma once
// An axis-aligned rectangle in screen pixels: origin at the bottom-left corner, y up (the same
// convention as input and the cameras' conversions).
#include "engine/core/Math.h"

namespace eng {

struct Rect {
    float x = 0.0f;  // left edge
    float y = 0.0f;  // bottom edge
    float width = 0.0f;
    float height = 0.0f;

    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool empty() const { return width <= 0.0f || height <= 0.0f; }
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    // The overlap of two rects (empty, with zero size, when they do not overlap).
    static constexpr Rect intersect(const Rect& a, const Rect& b) {
        const float x0 = a.x > b.x ? a.x : b.x;
        const float y0 = a.y > b.y ? a.y : b.y;
        const float x1 = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
        const float y1 = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
        return {x0, y0, x1 > x0 ? x1 - x0 : 0.0f, y1 > y0 ? y1 - y0 : 0.0f};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Insets of a nine-slice sprite in design pixels: the edges that keep their size when the
// sprite is stretched.
struct Border {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    constexpr bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
    constexpr bool operator==(const Border&) const = default;
};

}  // namespace eng
