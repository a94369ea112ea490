#pragma once
// How a piece of text is drawn: font, pixel size, colour, alignment, wrapping.
#include <string>

#include "engine/core/Math.h"

namespace eng {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 32.0f;           // font size in screen pixels (the em height)
    Color color = Color::white();
    bool bold = false;            // picks the bold face when `font` is empty
    std::string font;             // a TTF path; empty: the game's regular or bold face
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Top;
    bool wrap = false;            // wrap at the box's width (word by word); '\n' always breaks
    float lineSpacing = 1.0f;     // multiple of the font's line height
};

}  // namespace eng
