/*
 * Does component-wise float arithmetic on vectors and colours, with operators that return new
 * values and compound forms that change the left side. Equality is exact, so two results that
 * differ only by rounding compare unequal. Interpolation leaves its factor unclamped, and clamp01
 * is there for callers that need it limited.
 */
#pragma once
// Small value types shared by every engine module: 2D/3D vectors and colours.
#include <cmath>

namespace eng {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root; compare it with a squared distance.
    constexpr float lengthSquared() const { return x * x + y * y; }
    Vec2 normalized() const {
        float l = length();
        // A length of 1e-6 or less gives the zero vector instead of dividing by almost nothing.
        // (3, 4) has length 5 and gives (0.6, 0.8).
        return l > 1e-6f ? Vec2{x / l, y / l} : Vec2{};
    }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xIn, float yIn, float zIn = 0.0f) : x(xIn), y(yIn), z(zIn) {}
    // Explicit, so a Vec2 does not turn into a Vec3 unnoticed.
    constexpr explicit Vec3(Vec2 v, float zIn = 0.0f) : x(v.x), y(v.y), z(zIn) {}

    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Linear RGBA in 0..1.
struct Color {
    // A default colour is opaque white, whereas default vectors are zero.
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float rIn, float gIn, float bIn, float aIn = 1.0f) : r(rIn), g(gIn), b(bIn), a(aIn) {}
    constexpr bool operator==(const Color&) const = default;

    // 0xRRGGBB with an alpha in 0..1.
    static constexpr Color hex(unsigned rgb, float alpha = 1.0f) {
        // Bits above the lowest 24 are masked away. 0xFF8000 gives red 1, green 128 / 255, about
        // 0.502, and blue 0.
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// lerp(2, 6, 0.25) is 3; a t of 1.5 goes past b and gives 8.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Expects lo <= hi. A NaN fails both comparisons and is returned unchanged.
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

}  // namespace eng
