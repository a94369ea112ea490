#pragma once
// Developer overlay: collider outlines and shapes that components register each frame (the
// ball's magnet reach, say). Toggled with F3 (the app routes the key to toggle()). Shapes are
// given in world units and drawn through the main camera; they are collected whether or not the
// overlay shows, and cleared after each drawn frame.
//
//   if (auto* dd = world().service<DebugDraw>()) dd->wireCircle(pos, radiusMagnet, Color::hex(0xFF0000));
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Renderer;
class World;

class DebugDraw {
public:
    bool enabled = false;
    // Outline every active box and circle collider (solid green, triggers yellow).
    bool showColliders = true;
    void toggle() { enabled = !enabled; }

    void wireCircle(Vec2 center, float radius, Color color);
    void line(Vec2 a, Vec2 b, Color color);
    // A box outline: centre, full size, rotation in degrees.
    void wireBox(Vec2 center, Vec2 size, float rotation, Color color);

    // Sources asked for shapes each drawn frame (the physics world's colliders, for one).
    using Source = std::function<void(DebugDraw&, World&)>;
    int addSource(Source source);
    void removeSource(int id);

    // Draws the collected shapes through the world's main camera (when enabled), then clears.
    void draw(Renderer& renderer, World& world);
    // Forgets this frame's shapes without drawing.
    void clear();

    size_t shapeCount() const { return circles_.size() + lines_.size(); }

private:
    void addColliders(World& world);
    struct Circle {
        Vec2 center;
        float radius;
        Color color;
    };
    struct Line {
        Vec2 a;
        Vec2 b;
        Color color;
    };
    std::vector<Circle> circles_;
    std::vector<Line> lines_;
    std::vector<std::pair<int, Source>> sources_;
    int nextSource_ = 1;
};

}  // namespace eng
