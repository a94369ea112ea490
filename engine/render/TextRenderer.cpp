#include "engine/render/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

TTF_Font* ttf(void* p) { return static_cast<TTF_Font*>(p); }

// Lines unused for this many frames give their texture back.
constexpr uint64_t kLineKeepFrames = 120;

}  // namespace

TextRenderer::TextRenderer(Renderer& renderer) : renderer_(renderer) {
    // TTF_Init and TTF_Quit count their calls, so every text renderer holds its own start.
    if (TTF_Init() != 0) {
        logWarning(std::string("text: cannot start the font library: ") + TTF_GetError());
        return;
    }
    ttfInit_ = true;
}

TextRenderer::~TextRenderer() {
    lines_.clear();
    for (auto& [key, f] : fonts_) {
        if (f.font) TTF_CloseFont(ttf(f.font));
    }
    fonts_.clear();
    if (ttfInit_) TTF_Quit();
}

TextRenderer::Font* TextRenderer::font(const TextStyle& style) {
    if (!ttfInit_) return nullptr;
    const int px = std::max(1, static_cast<int>(std::lround(style.size)));
    const std::string& path = !style.font.empty() ? style.font : std::string(style.bold ? DS_FONT_BOLD : DS_FONT_REGULAR);
    scratchKey_.assign(path);
    scratchKey_ += '#';
    scratchKey_ += std::to_string(px);
    auto it = fonts_.find(scratchKey_);
    if (it != fonts_.end()) return it->second.font ? &it->second : nullptr;
    Font f;
    f.font = TTF_OpenFont(path.c_str(), px);
    if (!f.font) {
        if (!warnedFont_) {
            warnedFont_ = true;
            logWarning("text: cannot open font '" + path + "': " + TTF_GetError());
        }
    } else {
        TTF_SetFontHinting(ttf(f.font), TTF_HINTING_LIGHT);
        f.lineSkip = TTF_FontLineSkip(ttf(f.font));
        f.height = TTF_FontHeight(ttf(f.font));
        f.ascent = TTF_FontAscent(ttf(f.font));
    }
    f.key = scratchKey_;
    auto& slot = fonts_[scratchKey_];
    slot = f;
    return slot.font ? &slot : nullptr;
}

int TextRenderer::lineWidth(Font& f, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(ttf(f.font), text.c_str(), &w, &h);
    return w;
}

void TextRenderer::pushLine(std::string_view text) {
    if (lineCount_ < scratchLines_.size()) {
        scratchLines_[lineCount_].assign(text);
    } else {
        scratchLines_.emplace_back(text);
    }
    ++lineCount_;
}

void TextRenderer::layout(std::string_view text, Font& f, float maxWidth) {
    lineCount_ = 0;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        const std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (maxWidth <= 0.0f) {
            pushLine(para);
        } else {
            // Greedy word wrap; a single word wider than the box stays on its own line.
            current_.clear();
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                if (sp == std::string_view::npos) sp = para.size();
                const std::string_view word = para.substr(i, sp - i);
                candidate_.assign(current_);
                if (!current_.empty()) candidate_ += ' ';
                candidate_.append(word);
                if (!current_.empty() && static_cast<float>(lineWidth(f, candidate_)) > maxWidth) {
                    pushLine(current_);
                    current_.assign(word);
                } else {
                    current_.swap(candidate_);
                }
                i = sp + 1;
            }
            pushLine(current_);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

TextRenderer::Line* TextRenderer::line(Font& f, const std::string& text) {
    scratchKey_.assign(f.key);
    scratchKey_ += '\x1f';
    scratchKey_ += text;
    auto it = lines_.find(scratchKey_);
    if (it != lines_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    Line l;
    l.lastUsed = frame_;
    SDL_Surface* s = TTF_RenderUTF8_Blended(ttf(f.font), text.c_str(), SDL_Color{255, 255, 255, 255});
    if (s) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (rgba) {
            // Rows may be padded; copy them tight for createTexture.
            std::vector<uint32_t> px(static_cast<size_t>(rgba->w) * rgba->h);
            SDL_LockSurface(rgba);
            for (int y = 0; y < rgba->h; ++y) {
                std::memcpy(px.data() + static_cast<size_t>(y) * rgba->w,
                            static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                            static_cast<size_t>(rgba->w) * 4);
            }
            SDL_UnlockSurface(rgba);
            l.texture = renderer_.createTexture(rgba->w, rgba->h, px.data());
            l.width = rgba->w;
            l.height = rgba->h;
            SDL_FreeSurface(rgba);
        }
    }
    auto [slot, inserted] = lines_.emplace(scratchKey_, std::move(l));
    return &slot->second;
}

Vec2 TextRenderer::measure(std::string_view text, const TextStyle& style, float maxWidth) {
    Font* f = font(style);
    if (!f || text.empty()) return {0.0f, 0.0f};
    layout(text, *f, maxWidth);
    int widest = 0;
    for (size_t i = 0; i < lineCount_; ++i) widest = std::max(widest, lineWidth(*f, scratchLines_[i]));
    const size_t n = lineCount_;
    const float h = n == 0 ? 0.0f
                           : static_cast<float>(f->height) +
                                 static_cast<float>(n - 1) * static_cast<float>(f->lineSkip) * style.lineSpacing;
    return {static_cast<float>(widest), h};
}

void TextRenderer::draw(std::string_view text, const Rect& box, const TextStyle& style) {
    Font* f = font(style);
    if (!f || text.empty()) return;
    layout(text, *f, style.wrap ? box.width : 0.0f);
    const size_t n = lineCount_;
    const float skip = static_cast<float>(f->lineSkip) * style.lineSpacing;
    const float blockH = static_cast<float>(f->height) + static_cast<float>(n - 1) * skip;
    float top = box.y + box.height;  // TextVAlign::Top
    if (style.valign == TextVAlign::Middle) top = box.y + box.height * 0.5f + blockH * 0.5f;
    if (style.valign == TextVAlign::Bottom) top = box.y + blockH;
    for (size_t i = 0; i < n; ++i) {
        Line* l = line(*f, scratchLines_[i]);
        if (!l || !l->texture) continue;
        const float w = static_cast<float>(l->width);
        float x = box.x;
        if (style.align == TextAlign::Center) x = box.x + (box.width - w) * 0.5f;
        if (style.align == TextAlign::Right) x = box.x + box.width - w;
        const float lineTop = top - static_cast<float>(i) * skip;
        Quad q;
        q.position = {std::round(x), std::round(lineTop - static_cast<float>(l->height))};
        q.size = {w, static_cast<float>(l->height)};
        q.pivot = {0.0f, 0.0f};
        q.color = style.color;
        renderer_.drawTexture(*l->texture, Rect{}, q);
    }
}

void TextRenderer::endFrame() {
    ++frame_;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (frame_ - it->second.lastUsed > kLineKeepFrames) {
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
