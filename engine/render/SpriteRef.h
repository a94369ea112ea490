#pragma once
// The value that scene data stores for a sprite: which image file, its design size and optional
// nine-slice border. Resolution into a texture happens at draw time through the SpriteCache, at
// the pixel size the screen needs, so one SpriteRef works at any density.
//
// Scene JSON: a path relative to the asset folder ("sprites/balls/ball_normal.svg"), null for
// none, or {"path": "...", "border": [left, bottom, right, top]} (design pixels).
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace eng {

struct SpriteRef {
    std::string path;   // absolute file path; empty: no sprite
    Vec2 naturalSize;   // design pixels (SVG viewBox, or the image's pixel size)
    Border border;

    bool empty() const { return path.empty(); }
    // Reads the image's design size from the file. Returns an empty ref (and sets error) when
    // the file is missing or unreadable.
    static SpriteRef fromFile(const std::string& absolutePath, std::string* error = nullptr);
    // Same, for a path under the asset folder (defaultAssetRoot()).
    static SpriteRef fromAsset(const std::string& relativePath, std::string* error = nullptr);

    // While one lives, an image measured since it began is taken as unchanged and not looked
    // up on disk again: for a check that reads many scenes naming the same images in one go.
    // Outside one, every read asks the file whether it changed. One at a time.
    class SameFilesScope {
    public:
        SameFilesScope();
        ~SameFilesScope();
        SameFilesScope(const SameFilesScope&) = delete;
        SameFilesScope& operator=(const SameFilesScope&) = delete;
    };

    bool operator==(const SpriteRef& o) const { return path == o.path && border == o.border; }
};

}  // namespace eng
