/*
 * Turns marked-up text into styled runs in a single pass. Parser copies characters into the
 * current run and hands whatever stands between '<' and '>' to applyTag, which changes the current
 * style or refuses the tag. Opening tags push the style they replace onto a stack and closing tags
 * bring it back. The output vector and the stack belong to the caller, so their storage can serve
 * several parses.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "engine/core/ParseFloat.h"

namespace eng {

namespace {

enum class TagKind { Bold, Color, Size };

struct OpenTag {
    TagKind kind;
    // The whole style in force before the tag opened, not just the property it changed.
    RunStyle saved;
};

// Accepts a value in double quotes or bare. Names must match in lower case, while hex digits may
// be in either case.
std::optional<Color> parseColorValue(std::string_view v) {
    if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') {
        v = v.substr(1, v.size() - 2);
    }
    if (!v.empty() && v.front() == '#') {
        std::string_view hex = v.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        unsigned long n = 0;
        auto [p, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), n, 16);
        // from_chars stops quietly at the first character that is not a hex digit, so "#12345G" is
        // caught only by checking that the end was reached.
        if (ec != std::errc() || p != hex.data() + hex.size()) return std::nullopt;
        if (hex.size() == 6) return Color::hex(static_cast<unsigned>(n));
        // The last two digits are the alpha: #FF000080 gives rgb FF0000 and alpha 128/255, about
        // 0.5.
        return Color::hex(static_cast<unsigned>(n >> 8), static_cast<float>(n & 0xff) / 255.0f);
    }
    struct Named {
        std::string_view name;
        unsigned rgb;
    };
    static constexpr Named kNames[] = {
        {"white", 0xffffff},  {"black", 0x000000}, {"red", 0xff0000},
        {"green", 0x008000},  {"blue", 0x0000ff},  {"yellow", 0xffff00},
        {"orange", 0xffa500}, {"grey", 0x808080},  {"gray", 0x808080}};
    for (const auto& n : kNames) {
        if (n.name == v) return Color::hex(n.rgb);
    }
    return std::nullopt;
}

std::optional<float> parseSizeValue(std::string_view v) {
    if (v.empty()) return std::nullopt;
    const std::optional<float> f = parseWholeFloat(v);
    // Written as a negated comparison so that NaN is refused too. Sizes up to and including 1000
    // pass.
    if (!f || !(*f > 0.0f) || *f > 1000.0f) return std::nullopt;
    return f;
}

class Parser {
public:
    Parser(std::string_view text, const RunStyle& base, std::vector<TextRun>& runs, std::vector<OpenTag>& stack)
        : text_(text), style_(base), stack_(stack), runs_(runs) {
        // Tags left open by the previous text may still be on the shared stack.
        stack_.clear();
    }

    // Fills the runs; the vector keeps its elements beyond the count for the next parse.
    void run() {
        size_t i = 0;
        while (i < text_.size()) {
            if (text_[i] == '<') {
                size_t close = text_.find('>', i + 1);
                if (close != std::string_view::npos &&
                    applyTag(text_.substr(i + 1, close - i - 1))) {
                    i = close + 1;
                    continue;
                }
            }
            // After a refused tag only its '<' is taken as text and scanning goes on right behind
            // it. In "<x<b>y" the first attempt reads "x<b" and fails, yet the <b> inside is still
            // found and applied.
            append(text_[i]);
            ++i;
        }
        runs_.resize(count_);
    }

    // True if the tag was well formed and took effect.
    bool applyTag(std::string_view tag) {
        if (tag.empty()) return false;
        if (tag.front() == '/') {
            std::string_view name = tag.substr(1);
            std::optional<TagKind> kind = kindOf(name);
            // Only the innermost open tag can be closed: in "<b><size=20>x</b>" the </b> stays as
            // text.
            if (!kind || stack_.empty() || stack_.back().kind != *kind) return false;
            style_ = stack_.back().saved;
            stack_.pop_back();
            return true;
        }
        size_t eq = tag.find('=');
        std::string_view name = tag.substr(0, eq);
        std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : tag.substr(eq + 1);
        std::optional<TagKind> kind = kindOf(name);
        if (!kind) return false;
        // Changes go into a copy, and the push comes after the value is checked, so a refused tag
        // leaves both style and stack untouched.
        RunStyle next = style_;
        switch (*kind) {
            case TagKind::Bold:
                if (eq != std::string_view::npos) return false;
                next.bold = true;
                break;
            case TagKind::Color: {
                auto c = parseColorValue(value);
                if (!c) return false;
                next.color = *c;
                break;
            }
            case TagKind::Size: {
                auto s = parseSizeValue(value);
                if (!s) return false;
                next.size = *s;
                break;
            }
        }
        stack_.push_back({*kind, style_});
        style_ = next;
        return true;
    }

private:
    static std::optional<TagKind> kindOf(std::string_view name) {
        if (name == "b") return TagKind::Bold;
        if (name == "color") return TagKind::Color;
        if (name == "size") return TagKind::Size;
        return std::nullopt;
    }

    void append(char c) {
        // Compares styles instead of reacting to tags, so "a<b></b>c" stays one run, "ac".
        if (count_ == 0 || !(runs_[count_ - 1].style == style_)) {
            if (count_ == runs_.size()) runs_.emplace_back();
            runs_[count_].text.clear();
            runs_[count_].style = style_;
            ++count_;
        }
        runs_[count_ - 1].text.push_back(c);
    }

    std::string_view text_;
    RunStyle style_;
    std::vector<OpenTag>& stack_;
    std::vector<TextRun>& runs_;
    size_t count_ = 0;
};

}  // namespace

std::vector<TextRun> RichText::parse(std::string_view text, const RunStyle& base) {
    std::vector<TextRun> runs;
    parse(text, base, runs);
    return runs;
}

void RichText::parse(std::string_view text, const RunStyle& base, std::vector<TextRun>& out) {
    // Labels are parsed on the render thread only; one tag stack serves them all.
    static thread_local std::vector<OpenTag> stack;
    Parser(text, base, out, stack).run();
}

std::string RichText::stripTags(std::string_view text) {
    std::string out;
    // The base style does not matter here, as only the characters are kept.
    for (const TextRun& r : parse(text, RunStyle{})) out += r.text;
    return out;
}

}  // namespace eng
