/*
 * Lays out a label's text and draws the resulting pieces, redoing the layout only when something
 * it depends on has changed. layoutFor compares the current fields, rect and scale with the stored
 * key; on a mismatch it builds runs, scales their sizes to pixels, places them and stores the new
 * key. paint then applies press tint and group alpha to copies of the piece styles, so fades and
 * presses leave the cached layout alone.
 */
#include "engine/ui/Text.h"

#include "engine/scene/FieldCodec.h"
#include "engine/ui/UiPainter.h"

namespace eng {

ENG_REGISTER_ENUM(TextAnchor, {{"UpperLeft", 0},
                               {"UpperCenter", 1},
                               {"UpperRight", 2},
                               {"MiddleLeft", 3},
                               {"MiddleCenter", 4},
                               {"MiddleRight", 5},
                               {"LowerLeft", 6},
                               {"LowerCenter", 7},
                               {"LowerRight", 8}});

ENG_REGISTER_COMPONENT(Text, [](auto& t) {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.template field<Color>("color", &Text::color);
    t.field("alignment", &Text::alignment);
    t.field("bold", &Text::bold);
    t.field("richText", &Text::richText);
    t.field("wrap", &Text::wrap);
    t.template field<bool>("raycastTarget", &Text::raycastTarget);
});

bool Text::keyMatches(const Rect& rect, float scale) const {
    // A field that affects layout must be compared here and also stored in layoutFor, or edits to
    // it would keep showing the old pieces. The rect's position counts too, since pieces hold
    // absolute positions.
    return laidOut_ && key_.text == text && key_.fontSize == fontSize &&
           key_.alignment == alignment && key_.bold == bold && key_.richText == richText &&
           key_.wrap == wrap && key_.color == color && key_.rect == rect && key_.scale == scale;
}

// The returned reference is to the label's own buffer, which the next layout overwrites.
const std::vector<PlacedText>& Text::layoutFor(UiPainter& painter, const Rect& rect, float scale) {
    if (keyMatches(rect, scale)) return placed_;
    RunStyle base;
    base.bold = bold;
    base.color = color;
    base.size = static_cast<float>(fontSize);
    // The runs and pieces reuse their buffers: a counter that changes every frame is laid out
    // again without allocating.
    if (richText) {
        RichText::parse(text, base, runs_);
    } else if (!text.empty()) {
        // Plain text becomes a single run, so tags in it show as typed. Empty text gets no run at
        // all.
        runs_.resize(1);
        runs_[0].text.assign(text);
        runs_[0].style = base;
    } else {
        runs_.clear();
    }
    // Sizes are canvas units in the markup; measure and draw in pixels.
    for (TextRun& r : runs_) r.style.size *= scale;
    TextLayout::layout(
        runs_, rect, alignment,
        [&](std::string_view s, const RunStyle& st) { return painter.measureText(s, st); }, wrap, placed_);
    key_.text.assign(text);
    key_.fontSize = fontSize;
    key_.alignment = alignment;
    key_.bold = bold;
    key_.richText = richText;
    key_.wrap = wrap;
    key_.color = color;
    key_.rect = rect;
    key_.scale = scale;
    laidOut_ = true;
    return placed_;
}

void Text::paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) {
    const Color t = pressTint();
    for (const PlacedText& p : layoutFor(painter, rect, scale)) {
        // A copy, because tinting the cached style would multiply the tint in again at each paint.
        RunStyle s = p.style;
        s.color = {s.color.r * t.r, s.color.g * t.g, s.color.b * t.b,
                   s.color.a * t.a * clamp01(groupAlpha)};
        // Checked for each piece, since a colour tag can give one stretch of text its own alpha.
        if (s.color.a <= 0.0f) continue;
        painter.drawText(p.text, s, p.rect.min());
    }
}

}  // namespace eng
