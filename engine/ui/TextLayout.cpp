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

class Builder {
public:
    // Pieces are written from the start of `pieces`, reusing its elements; count() says how
    // many are in use. `lines` is scratch.
    Builder(const TextLayout::Measure& measure, std::vector<PlacedText>& pieces, std::vector<Line>& lines)
        : measure_(measure), pieces_(pieces), lines_(lines) {
        lines_.clear();
        lines_.push_back({});
    }

    float lineWidth() const { return lines_.back().width; }
    bool lineEmpty() const { return lines_.back().count == 0; }
    size_t count() const { return count_; }

    // Appends text to the current line, joining the line's last piece when the style is the
    // same (one piece, one texture per styled stretch of a line).
    void add(std::string_view text, const RunStyle& style) {
        lastStyle_ = style;
        if (text.empty()) return;
        Line& line = lines_.back();
        if (line.count > 0 && last().style == style) {
            PlacedText& p = last();
            p.text.append(text);
            const Vec2 size = measure_(p.text, style);
            line.width += size.x - p.rect.width;
            p.rect.width = size.x;
            p.rect.height = size.y;
            line.height = std::max(line.height, size.y);
            return;
        }
        const Vec2 size = measure_(text, style);
        if (count_ == pieces_.size()) pieces_.emplace_back();
        PlacedText& p = pieces_[count_++];
        p.text.assign(text);
        p.style = style;
        p.rect = {line.width, 0.0f, size.x, size.y};
        if (line.count == 0) line.first = count_ - 1;
        ++line.count;
        line.width += size.x;
        line.height = std::max(line.height, size.y);
    }

    // Ends the line. Spaces at a wrapped line's end do not count for its alignment.
    void breakLine(bool trimTrailingSpaces) {
        Line& line = lines_.back();
        while (trimTrailingSpaces && line.count > 0) {
            PlacedText& p = last();
            const size_t end = p.text.find_last_not_of(' ');
            if (end == std::string::npos) {  // only spaces: drop the piece
                line.width -= p.rect.width;
                --count_;
                --line.count;
                continue;
            }
            if (end + 1 < p.text.size()) {
                p.text.resize(end + 1);
                const float w = measure_(p.text, p.style).x;
                line.width += w - p.rect.width;
                p.rect.width = w;
            }
            break;
        }
        finish(line);
        lines_.push_back({});
    }

    void noteStyle(const RunStyle& style) { lastStyle_ = style; }

    std::vector<Line>& done() {
        finish(lines_.back());
        return lines_;
    }

private:
    PlacedText& last() { return pieces_[count_ - 1]; }

    // An empty line still takes the height of the style it is in.
    void finish(Line& line) {
        if (line.count == 0) line.height = measure_(" ", lastStyle_).y;
    }

    const TextLayout::Measure& measure_;
    std::vector<PlacedText>& pieces_;
    std::vector<Line>& lines_;
    size_t count_ = 0;
    RunStyle lastStyle_;
};

// A word and the spaces after it, possibly in several styles ("a<b>b</b>c " is one word).
struct Fragment {
    std::string text;
    RunStyle style;
};

}  // namespace

std::vector<PlacedText> TextLayout::layout(const std::vector<TextRun>& runs, const Rect& box,
                                           TextAnchor anchor, const Measure& measure, bool wrap) {
    std::vector<PlacedText> pieces;
    layout(runs, box, anchor, measure, wrap, pieces);
    return pieces;
}

void TextLayout::layout(const std::vector<TextRun>& runs, const Rect& box, TextAnchor anchor,
                        const Measure& measure, bool wrap, std::vector<PlacedText>& pieces) {
    // Scratch kept between calls (layout runs on the render thread only); `word` holds
    // wordSize fragments in use, its other elements keep their strings for reuse.
    static thread_local std::vector<Line> lineScratch;
    static thread_local std::vector<Fragment> word;
    size_t wordSize = 0;
    Builder b(measure, pieces, lineScratch);
    bool wordHasSpaces = false;
    auto flushWord = [&] {
        if (wordSize == 0) return;
        if (wrap && !b.lineEmpty()) {
            // The word's width without its trailing spaces decides whether it fits.
            float visible = 0.0f;
            size_t last = wordSize;
            while (last > 0 && word[last - 1].text.find_first_not_of(' ') == std::string::npos) {
                --last;
            }
            for (size_t i = 0; i < last; ++i) {
                std::string_view t = word[i].text;
                if (i + 1 == last) t = t.substr(0, t.find_last_not_of(' ') + 1);
                visible += measure(t, word[i].style).x;
            }
            if (last > 0 && b.lineWidth() + visible > box.width) b.breakLine(true);
        }
        for (size_t i = 0; i < wordSize; ++i) b.add(word[i].text, word[i].style);
        wordSize = 0;
        wordHasSpaces = false;
    };
    for (const TextRun& run : runs) {
        b.noteStyle(run.style);
        for (char c : run.text) {
            if (c == '\n') {
                flushWord();
                b.noteStyle(run.style);
                b.breakLine(false);
                continue;
            }
            if (c != ' ' && wordHasSpaces) flushWord();
            if (c == ' ') wordHasSpaces = true;
            if (wordSize == 0 || !(word[wordSize - 1].style == run.style)) {
                if (wordSize == word.size()) word.emplace_back();
                word[wordSize].text.clear();
                word[wordSize].style = run.style;
                ++wordSize;
            }
            word[wordSize - 1].text.push_back(c);
        }
    }
    flushWord();
    std::vector<Line>& lines = b.done();
    pieces.resize(b.count());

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
}

}  // namespace eng
