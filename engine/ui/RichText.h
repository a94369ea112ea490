#pragma once
// Markup for text labels. Tags:
//   <b>...</b>                 bold
//   <color=#RRGGBB>...</color> colour (also #RRGGBBAA and a few names: white, black, red,
//                              green, blue, yellow, orange, grey)
//   <size=N>...</size>         font size N in canvas units
// Tags nest. Anything that is not a well-formed tag (an unknown name, a bad value, a closing
// tag that does not close the innermost open tag) is kept as literal text. A tag left open
// runs to the end of the text.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct RunStyle {
    bool bold = false;
    Color color = Color::white();
    float size = 14.0f;
    bool operator==(const RunStyle&) const = default;
};

struct TextRun {
    std::string text;  // may contain '\n'
    RunStyle style;
    bool operator==(const TextRun&) const = default;
};

class RichText {
public:
    // Splits marked-up text into runs of one style each, adjacent equal styles merged.
    static std::vector<TextRun> parse(std::string_view text, const RunStyle& base);
    // The same into `out`, reusing its runs' strings: a label whose text changes every frame
    // parses without allocating once its buffers are big enough.
    static void parse(std::string_view text, const RunStyle& base, std::vector<TextRun>& out);
    // The text with well-formed tags removed (what parse would show, without styles).
    static std::string stripTags(std::string_view text);
};

}  // namespace eng
