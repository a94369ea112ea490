#pragma once
// Places styled runs of text in a rect: lines break at '\n' and, with wrap, before a word that
// would cross the rect's right edge (a word wider than the rect gets a line of its own); each
// line is aligned horizontally, the block of lines vertically. Pieces of different sizes on one
// line share the line's bottom. Works in whatever unit the measure function returns (screen
// pixels when drawing).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/ui/RichText.h"

namespace eng {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct PlacedText {
    std::string text;  // one line's part of one run, no '\n'
    RunStyle style;
    Rect rect;  // where it is drawn, bottom-left origin
};

class TextLayout {
public:
    // Width and line height of a piece of text (no '\n') in the given style.
    using Measure = std::function<Vec2(std::string_view text, const RunStyle& style)>;

    static std::vector<PlacedText> layout(const std::vector<TextRun>& runs, const Rect& box,
                                          TextAnchor anchor, const Measure& measure,
                                          bool wrap = false);
    // The same into `out`, reusing its pieces' strings, so that laying out a label again (a
    // counter that changes every frame) allocates nothing once the buffers are big enough.
    static void layout(const std::vector<TextRun>& runs, const Rect& box, TextAnchor anchor,
                       const Measure& measure, bool wrap, std::vector<PlacedText>& out);
};

}  // namespace eng
