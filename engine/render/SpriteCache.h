#pragma once
// Rasterised images, cached by file path and pixel size. SVG files are rasterised at exactly the
// size asked for (keeping their aspect), so they are crisp at the screen's density; PNG files
// load once at their own resolution and are scaled when drawn.
//
// Ask for sizes that change rarely (a canvas scale, the world density), not per-frame animated
// sizes: each distinct size is one texture. Entries unused for a while can be dropped with trim().
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Rasteriser.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRef.h"

namespace eng {

class Renderer;

class SpriteCache {
public:
    explicit SpriteCache(Renderer& renderer);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The image rasterised to fit inside pixelWidth x pixelHeight, aspect kept (SVG), or loaded
    // at its own size (bitmaps). A failed load logs once per path and returns an invalid Sprite.
    Sprite get(const SpriteRef& ref, int pixelWidth, int pixelHeight);
    // An SVG rasterised at exactly pixelWidth x pixelHeight's fit, to be drawn at that size on
    // whole pixels: sampled nearest (a texture of its own, apart from the filtered ones). With
    // stretch, the art fills pixelWidth x pixelHeight exactly, each axis scaled on its own (a
    // slab drawn longer than its art), so that too is drawn texel for texel.
    Sprite getExact(const SpriteRef& ref, int pixelWidth, int pixelHeight, bool stretch = false);
    // The image at its natural size times `scale` (texture pixels per design pixel).
    Sprite getScaled(const SpriteRef& ref, float scale);
    Sprite getScaled(const std::string& path, float scale);

    // With background rasterising on (a window that shows frames), an SVG not cached yet is
    // rasterised on the cache's rasteriser thread (one; see Rasteriser): get() returns an invalid Sprite (nothing is drawn) until
    // it is done and its texture is made. Textures are made by upload(), once a frame, a band of
    // rows at a time within a time budget, so a big image is spread over a few frames instead of
    // stalling one. A big image is packed (PackedImage) on the rasteriser's thread and its surface
    // freed there, so the whole image is never held beside the texture the driver clears for it.
    // pending() says whether any is under way, so a scene can wait behind its
    // loading screen or its fade until everything it draws is ready.
    void setBackgroundRasterising(bool on) { background_ = on; }
    bool backgroundRasterising() const { return background_; }
    bool pending() const { return !jobs_.empty(); }
    // From now on images are made one at a time (see Rasteriser::settle).
    void settleRasteriser() { rasteriser_.settle(); }
    // The file could not be made into an image (logged once); a sprite that is only pending is not.
    bool failed(const std::string& path) const { return failed_.count(path) > 0; }
    // Makes textures of finished rasterisations for about budgetMs (at least one band of rows,
    // or one new texture), and at most one big texture (kBigTexturePixels or more) per call:
    // making one clears its memory, which for the screen's size costs more than the budget.
    void upload(double budgetMs);
    static constexpr double kUploadBudgetMs = 2.0;
    static constexpr int kUploadRows = 64;  // rows sent at a time
    static constexpr long kBigTexturePixels = 512L * 1024L;
    // Waits for the rasterisations under way and makes all their textures.
    void finishPending();
    // Waits for the rasterisations under way; their textures are left to upload().
    void waitRasterised();

    // Drops entries not used during the last `frames` calls of nextFrame().
    void nextFrame() { ++frame_; }
    void trim(uint64_t frames);
    void clear();
    size_t size() const { return entries_.size(); }
    // Textures created so far (rasterisations), for tests and reports.
    uint64_t loads() const { return loads_; }

private:
    Sprite lookup(const SpriteRef& ref, int pixelWidth, int pixelHeight, bool nearest, bool stretch = false);
    void dropJobs();
    struct Entry {
        std::shared_ptr<Texture> texture;
        uint64_t lastUsed = 0;
    };
    Renderer& renderer_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, bool> failed_;
    struct Raster;  // what the rasteriser made: the image as a surface, or packed
    struct RasterDeleter {
        void operator()(Raster* r) const;
    };
    struct Job {
        std::future<void*> image;  // a Raster*, or null
        std::shared_ptr<std::string> error;
        bool nearest = false;
        std::string path;
        std::shared_ptr<std::atomic<bool>> cancelled;  // set: not to be begun any more
        // Once rasterised: the image taken from the future and its texture, filled up to row.
        std::unique_ptr<Raster, RasterDeleter> done;
        std::shared_ptr<Texture> texture;
        int row = 0;
    };
    // Takes a rasterised image into its texture, a band at a time until `until` (steady-clock
    // ms). True when the job is over (its texture is whole, or it failed).
    // bigMade: a big texture was made in this call already (set when this one makes one).
    bool advance(const std::string& key, Job& job, double until, bool& bigMade);
    // Rasterises on the rasteriser's thread: a Raster*, or null with error set.
    static void* makeRaster(const std::string& path, int w, int h, bool stretch, std::string& error);
    std::unordered_map<std::string, Job> jobs_;
    std::vector<uint32_t> rows_;  // a band of a packed image unpacked for its upload
    Rasteriser rasteriser_;  // after jobs_: it goes first, once dropJobs() has emptied it
    bool background_ = false;
    std::string key_;  // reused for lookups, so a cache hit allocates nothing
    uint64_t frame_ = 0;
    uint64_t loads_ = 0;
};

}  // namespace eng
