#include "engine/render/TextRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

TTF_Font* ttf(void* p) { return static_cast<TTF_Font*>(p); }

// Lines unused for this many frames give their texture back.
constexpr uint64_t kLineKeepFrames = 120;
// Beyond this many lines not drawn in a frame, idle lines go after kBusyKeepFrames instead.
constexpr size_t kIdleLineBudget = 12;
constexpr uint64_t kBusyKeepFrames = 4;
// Line textures are this many pixels wide, or a multiple of it.
constexpr int kTextureWidthStep = 32;

}  // namespace

TextRenderer::TextRenderer(Renderer& renderer) : renderer_(renderer) {
    spare_.reserve(kSpareLines);
    std::string error;
    ttf_ = FontLibrary::get(error);
    if (!ttf_) {
        logWarning("text: cannot load the font library: " + error);
        return;
    }
    // TTF_Init and TTF_Quit count their calls, so every text renderer holds its own start.
    if (ttf_->init() != 0) {
        logWarning(std::string("text: cannot start the font library: ") + SDL_GetError());
        return;
    }
    ttfInit_ = true;
}

TextRenderer::~TextRenderer() {
    lines_.clear();
    spare_.clear();
    for (auto& [key, f] : fonts_) {
        if (f.font) ttf_->closeFont(ttf(f.font));
    }
    fonts_.clear();
    if (ttfInit_) ttf_->quit();
}

TextRenderer::Font* TextRenderer::font(const TextStyle& style) {
    if (!ttfInit_) return nullptr;
    const int px = std::max(1, static_cast<int>(std::lround(style.size)));
    // A view, not a string: building the default face's path would allocate on every call.
    const char* path = !style.font.empty() ? style.font.c_str() : (style.bold ? DS_FONT_BOLD : DS_FONT_REGULAR);
    char size[16];
    std::snprintf(size, sizeof size, "#%d", px);
    scratchKey_.assign(path);
    scratchKey_ += size;
    auto it = fonts_.find(scratchKey_);
    if (it != fonts_.end()) return it->second.font ? &it->second : nullptr;
    Font f;
    f.font = ttf_->openFont(path, px);
    if (!f.font) {
        if (!warnedFont_) {
            warnedFont_ = true;
            logWarning("text: cannot open font '" + std::string(path) + "': " + SDL_GetError());
        }
    } else {
        ttf_->setFontHinting(ttf(f.font), TTF_HINTING_LIGHT);
        f.lineSkip = ttf_->fontLineSkip(ttf(f.font));
        f.height = ttf_->fontHeight(ttf(f.font));
        f.ascent = ttf_->fontAscent(ttf(f.font));
    }
    f.key = scratchKey_;
    auto& slot = fonts_[scratchKey_];
    slot = f;
    return slot.font ? &slot : nullptr;
}

int TextRenderer::lineWidth(Font& f, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    ttf_->sizeUTF8(ttf(f.font), text.c_str(), &w, &h);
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
    SDL_Surface* rgba = nullptr;
    if (SDL_Surface* s = ttf_->renderUTF8Blended(ttf(f.font), text.c_str(), SDL_Color{255, 255, 255, 255})) {
        rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
    }
    // Texture widths go up in steps, and a spare texture at most two steps wider than needed
    // is taken as it is: lines of about the same width (a counter's values) share textures.
    // The line is drawn from the texture's left part; the rest is transparent.
    const int texWidth = rgba ? (rgba->w + kTextureWidthStep - 1) / kTextureWidthStep * kTextureWidthStep : 0;
    auto fits = [&](const std::shared_ptr<Texture>& tex) {
        return rgba && tex && tex.use_count() == 1 && tex->height() == rgba->h && tex->width() >= texWidth &&
               tex->width() <= texWidth + 2 * kTextureWidthStep;
    };
    // An expired line with a texture that fits, else any expired line.
    size_t pick = spare_.size();
    for (size_t i = 0; i < spare_.size(); ++i) {
        if (fits(spare_[i].mapped().texture)) {
            pick = i;
            break;
        }
    }
    if (pick == spare_.size() && !spare_.empty()) pick = spare_.size() - 1;
    LineMap::node_type node;
    if (pick < spare_.size()) {
        node = std::move(spare_[pick]);
        spare_.erase(spare_.begin() + static_cast<std::ptrdiff_t>(pick));
        node.key().assign(scratchKey_);
    }
    Line l;
    if (node) l = std::move(node.mapped());
    l.lastUsed = frame_;
    l.keptUntil = 0;
    l.width = 0;
    l.height = 0;
    if (rgba) {
        const bool reuse = fits(l.texture);
        const int rowWidth = reuse ? l.texture->width() : texWidth;
        // Rows of the surface may be padded; copy them to rows of the texture's width.
        pixels_.assign(static_cast<size_t>(rowWidth) * rgba->h, 0u);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            std::memcpy(pixels_.data() + static_cast<size_t>(y) * rowWidth,
                        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                        static_cast<size_t>(rgba->w) * 4);
        }
        SDL_UnlockSurface(rgba);
        if (reuse) {
            renderer_.updateTexture(*l.texture, pixels_.data());
        } else {
            l.texture = renderer_.createTexture(rowWidth, rgba->h, pixels_.data());
            ++texturesMade_;
        }
        l.width = rgba->w;
        l.height = rgba->h;
        SDL_FreeSurface(rgba);
    } else {
        l.texture.reset();
    }
    if (node) {
        node.mapped() = std::move(l);
        return &lines_.insert(std::move(node)).position->second;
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
        renderer_.drawTexture(*l->texture, Rect{0.0f, 0.0f, w, static_cast<float>(l->height)}, q);
    }
}

void TextRenderer::prepare(std::string_view text, const Rect& box, const TextStyle& style) {
    Font* f = font(style);
    if (!f || text.empty()) return;
    layout(text, *f, style.wrap ? box.width : 0.0f);
    for (size_t i = 0; i < lineCount_; ++i) toMake_.push_back({f, scratchLines_[i]});
}

void TextRenderer::makePrepared(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    if (budgetMs <= 0.0 || !preparing()) return;
    const auto until = Clock::now() + std::chrono::duration<double, std::milli>(budgetMs);
    while (nextToMake_ < toMake_.size() && Clock::now() < until) {
        const ToMake& m = toMake_[nextToMake_++];
        if (Line* l = line(*m.font, m.text)) l->keptUntil = frame_ + kPreparedKeepFrames;
    }
    if (!preparing()) {
        toMake_.clear();
        nextToMake_ = 0;
    }
}

void TextRenderer::endFrame() {
    ++frame_;
    // Lines not drawn this frame. A few are kept for a good while (a label that comes back);
    // many mean a label whose text keeps changing (a counter), whose old values go soon, so
    // their textures come back as spares instead of piling up.
    size_t idle = 0;
    for (const auto& entry : lines_) {
        idle += entry.second.keptUntil <= frame_ && frame_ - entry.second.lastUsed > 1 ? 1 : 0;
    }
    const uint64_t keep = idle > kIdleLineBudget ? kBusyKeepFrames : kLineKeepFrames;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (it->second.keptUntil <= frame_ && frame_ - it->second.lastUsed > keep) {
            auto next = std::next(it);
            auto node = lines_.extract(it);
            if (spare_.size() < kSpareLines) spare_.push_back(std::move(node));
            it = next;
        } else {
            ++it;
        }
    }
}

}  // namespace eng
