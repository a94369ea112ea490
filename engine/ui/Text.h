#pragma once
// A text label. `fontSize` is in canvas units; `alignment` places the block of lines inside the
// object's rect; lines break at '\n' and, with `wrap`, between words at the rect's width.
// With `richText` on, <b>, <color=...> and <size=N> tags style parts of the text (see
// RichText.h). Drawn in the bold or the regular face. By default a label does not catch the
// pointer (`raycastTarget` false).
//
// The parsed and laid-out text is kept until the text, style, rect or scale change; the
// renderer keeps each rendered line as a texture, so a still label is not rendered again.
//
// Scene JSON: {"type": "Text", "text": "...", "fontSize": 14, "color": "#FFFFFF",
//   "alignment": "UpperLeft" | "UpperCenter" | ... | "LowerRight", "bold": false,
//   "richText": true, "wrap": false, "raycastTarget": false}
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace eng {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool richText = true;
    bool wrap = false;

    void paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) override;

    // The pieces as last laid out (screen pixels); refreshed by paint().
    const std::vector<PlacedText>& placed() const { return placed_; }
    // Lays out against a painter without drawing.
    const std::vector<PlacedText>& layoutFor(UiPainter& painter, const Rect& rect, float scale);

private:
    struct Key {
        std::string text;
        int fontSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool bold = false;
        bool richText = false;
        bool wrap = false;
        Color color;
        Rect rect;
        float scale = 0.0f;
        bool operator==(const Key&) const = default;
    };
    bool keyMatches(const Rect& rect, float scale) const;
    Key key_;
    bool laidOut_ = false;
    std::vector<TextRun> runs_;  // scratch of the last layout
    std::vector<PlacedText> placed_;
};

}  // namespace eng
