#include "engine/ui/TextLayout.h"

#include <algorithm>

namespace eng {

namespace {

struct Line {
    size_t first = 0;  // index into the pieces
    size_t count = 0;
    float width = 0.0f;
    float height = 0.0f;
};

}  // namespace

std::vector<PlacedText> TextLayout::layout(const std::vector<TextRun>& runs, const Rect& box,
                                           TextAnchor anchor, const Measure& measure) {
    std::vector<PlacedText> pieces;
    std::vector<Line> lines(1);
    // An empty line still takes the height of the style it is in.
    RunStyle lastStyle = runs.empty() ? RunStyle{} : runs.front().style;
    auto closeLineHeight = [&](Line& line) {
        if (line.count == 0) line.height = measure(" ", lastStyle).y;
    };
    for (const TextRun& run : runs) {
        lastStyle = run.style;
        size_t start = 0;
        while (start <= run.text.size()) {
            size_t nl = run.text.find('\n', start);
            size_t end = nl == std::string::npos ? run.text.size() : nl;
            if (end > start) {
                std::string part = run.text.substr(start, end - start);
                const Vec2 size = measure(part, run.style);
                Line& line = lines.back();
                pieces.push_back({std::move(part), run.style, {line.width, 0.0f, size.x, size.y}});
                if (line.count == 0) line.first = pieces.size() - 1;
                ++line.count;
                line.width += size.x;
                line.height = std::max(line.height, size.y);
            }
            if (nl == std::string::npos) break;
            closeLineHeight(lines.back());
            lines.push_back({});
            start = nl + 1;
        }
    }
    closeLineHeight(lines.back());

    float total = 0.0f;
    for (const Line& l : lines) total += l.height;
    const int column = static_cast<int>(anchor) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(anchor) / 3;     // 0 upper, 1 middle, 2 lower
    float top = box.y + box.height;
    if (row == 1) top = box.y + box.height * 0.5f + total * 0.5f;
    if (row == 2) top = box.y + total;

    for (const Line& l : lines) {
        float x = box.x;
        if (column == 1) x = box.x + (box.width - l.width) * 0.5f;
        if (column == 2) x = box.x + box.width - l.width;
        const float bottom = top - l.height;
        for (size_t i = l.first; i < l.first + l.count; ++i) {
            pieces[i].rect.x += x;
            pieces[i].rect.y = bottom;
        }
        top = bottom;
    }
    return pieces;
}

}  // namespace eng
