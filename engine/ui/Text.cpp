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
    return laidOut_ && key_.text == text && key_.fontSize == fontSize &&
           key_.alignment == alignment && key_.bold == bold && key_.richText == richText &&
           key_.wrap == wrap && key_.color == color && key_.rect == rect && key_.scale == scale;
}

const std::vector<PlacedText>& Text::layoutFor(UiPainter& painter, const Rect& rect, float scale) {
    if (keyMatches(rect, scale)) return placed_;
    RunStyle base;
    base.bold = bold;
    base.color = color;
    base.size = static_cast<float>(fontSize);
    std::vector<TextRun> runs;
    if (richText) {
        runs = RichText::parse(text, base);
    } else if (!text.empty()) {
        runs.push_back({text, base});
    }
    // Sizes are canvas units in the markup; measure and draw in pixels.
    for (TextRun& r : runs) r.style.size *= scale;
    placed_ = TextLayout::layout(
        runs, rect, alignment,
        [&](std::string_view s, const RunStyle& st) { return painter.measureText(s, st); }, wrap);
    key_ = {text, fontSize, alignment, bold, richText, wrap, color, rect, scale};
    laidOut_ = true;
    return placed_;
}

void Text::paint(UiPainter& painter, const Rect& rect, float scale, float groupAlpha) {
    const Color t = pressTint();
    for (const PlacedText& p : layoutFor(painter, rect, scale)) {
        RunStyle s = p.style;
        s.color = {s.color.r * t.r, s.color.g * t.g, s.color.b * t.b,
                   s.color.a * t.a * clamp01(groupAlpha)};
        if (s.color.a <= 0.0f) continue;
        painter.drawText(p.text, s, p.rect.min());
    }
}

}  // namespace eng
