#pragma once
// Text through SDL_ttf for the Renderer: fonts cached by face and pixel size, one white texture
// per laid-out line cached by font and text (tinted when drawn), lines unused for a while freed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/TextStyle.h"
#include "engine/render/Texture.h"

namespace eng {

struct FontLibrary;

class Renderer;

class TextRenderer {
public:
    explicit TextRenderer(Renderer& renderer);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    void draw(std::string_view text, const Rect& box, const TextStyle& style);
    // The lines draw() would make for this text, asked for ahead of a scene that is about to
    // come in: they are made over the next frames by makePrepared() and kept until it shows.
    void prepare(std::string_view text, const Rect& box, const TextStyle& style);
    // Makes prepared lines for about budgetMs (nothing when it is not above 0).
    void makePrepared(double budgetMs);
    bool preparing() const { return nextToMake_ < toMake_.size(); }
    // Frames a prepared line is kept for, drawn or not (the wait behind a loading screen).
    static constexpr uint64_t kPreparedKeepFrames = 600;
    Vec2 measure(std::string_view text, const TextStyle& style, float maxWidth);
    // Frees line textures unused for a while.
    void endFrame();
    size_t cachedLines() const { return lines_.size(); }
    // Line textures made so far (not counting those refilled in place), for tests and reports.
    uint64_t texturesMade() const { return texturesMade_; }

private:
    struct Font {
        void* font = nullptr;  // TTF_Font*
        int lineSkip = 0;
        int height = 0;
        int ascent = 0;
        std::string key;
    };
    struct Line {
        std::shared_ptr<Texture> texture;
        int width = 0;
        int height = 0;
        uint64_t lastUsed = 0;
        uint64_t keptUntil = 0;  // a prepared line is not given back before this frame
    };
    Font* font(const TextStyle& style);
    // Splits the text at newlines and, with maxWidth > 0, between words.
    // Fills scratchLines_[0..lineCount_) (the strings are reused between calls).
    void layout(std::string_view text, Font& font, float maxWidth);
    void pushLine(std::string_view text);
    int lineWidth(Font& font, const std::string& line);
    Line* line(Font& font, const std::string& text);

    using LineMap = std::unordered_map<std::string, Line>;
    // Expired lines kept for their memory and texture: a label whose text changes every frame
    // (a counter) takes one back, and its texture too when the size matches, instead of
    // allocating a new entry and texture per frame. Room for all the old values of a counter
    // that expire together (see endFrame).
    static constexpr size_t kSpareLines = 16;

    Renderer& renderer_;
    std::unordered_map<std::string, Font> fonts_;
    LineMap lines_;
    std::vector<LineMap::node_type> spare_;
    std::vector<uint32_t> pixels_;  // tight rows of the line being rendered
    std::vector<std::string> scratchLines_;
    struct ToMake {
        Font* font;
        std::string text;
    };
    std::vector<ToMake> toMake_;
    size_t nextToMake_ = 0;
    size_t lineCount_ = 0;
    std::string scratchKey_;
    std::string current_;
    std::string candidate_;
    uint64_t frame_ = 0;
    uint64_t texturesMade_ = 0;
    const FontLibrary* ttf_ = nullptr;  // null when the font library could not be loaded
    bool ttfInit_ = false;
    bool warnedFont_ = false;
};

}  // namespace eng
