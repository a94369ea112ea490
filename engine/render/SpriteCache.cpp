#include "engine/render/SpriteCache.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Log.h"
#include "engine/render/PackedImage.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

bool isSvg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Larger textures than this are not worth their memory on a phone-sized screen.
constexpr int kMaxSide = 4096;

double nowMs() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// A finished rasterisation. A big image is packed on the rasteriser's thread and its surface
// freed there, so that it is never held whole beside the texture the driver clears for it.
struct SpriteCache::Raster {
    void* surface = nullptr;  // an SDL_Surface*, or null once packed
    PackedImage packed;
    uint32_t format = 0;
    int width = 0;
    int height = 0;
    bool opaque = false;
    ~Raster() { Renderer::freeImage(surface); }
};

void SpriteCache::RasterDeleter::operator()(Raster* r) const { delete r; }

void* SpriteCache::makeRaster(const std::string& path, int w, int h, bool stretch, std::string& error) {
    void* image = Renderer::rasteriseImage(path, w, h, error, stretch);
    if (!image) return nullptr;
    auto* r = new Raster;
    r->surface = image;
    r->format = Renderer::imageFormat(image);
    r->width = Renderer::imageWidth(image);
    r->height = Renderer::imageHeight(image);
    r->opaque = Renderer::imageOpaque(image);
    size_t pitch = 0;
    const uint32_t* pixels = Renderer::imagePixels(image, pitch);
    const size_t bytes = static_cast<size_t>(r->width) * static_cast<size_t>(r->height) * 4;
    // Packed only where it saves most of the image: fine detail stays a surface.
    if (pixels && static_cast<long>(r->width) * r->height >= kBigTexturePixels &&
        r->packed.pack(pixels, r->width, r->height, pitch, bytes / 4)) {
        Renderer::freeImage(r->surface);
        r->surface = nullptr;
    }
    return r;
}

SpriteCache::SpriteCache(Renderer& renderer) : renderer_(renderer) {}
SpriteCache::~SpriteCache() { dropJobs(); }

void SpriteCache::dropJobs() {
    // Work not begun yet returns at once; then every image made is freed.
    for (auto& [key, job] : jobs_) {
        if (job.cancelled) *job.cancelled = true;
    }
    for (auto& [key, job] : jobs_) {
        if (!job.done && job.image.valid()) job.done.reset(static_cast<Raster*>(job.image.get()));
    }
    jobs_.clear();
}

bool SpriteCache::advance(const std::string& key, Job& job, double until, bool& bigMade) {
    if (!job.done) {
        if (!job.image.valid() || job.image.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return false;
        }
        job.done.reset(static_cast<Raster*>(job.image.get()));
        if (!job.done) {
            failed_[job.path] = true;
            logWarning("sprite: " + *job.error);
            return true;
        }
    }
    Raster& r = *job.done;
    if (!job.texture) {
        // Making a texture costs the driver several times what filling it does (it clears the
        // new memory): one the size of the screen takes longer than a frame's budget, so at
        // most one big texture is made per frame, and nothing is begun once the budget is spent.
        const bool big = static_cast<long>(r.width) * r.height >= kBigTexturePixels;
        if (nowMs() >= until || (big && bigMade)) return false;
        std::string error;
        job.texture = renderer_.emptyTexture(r.width, r.height, r.format, job.path, error, job.nearest);
        if (!job.texture) {
            job.done.reset();
            failed_[job.path] = true;
            logWarning("sprite: " + error);
            return true;
        }
        bigMade = bigMade || big;
    }
    while (job.row < r.height && nowMs() < until) {
        const int rows = std::min(kUploadRows, r.height - job.row);
        if (r.surface) {
            Renderer::uploadImageRows(*job.texture, r.surface, job.row, rows);
        } else {
            rows_.resize(static_cast<size_t>(r.width) * static_cast<size_t>(kUploadRows));
            r.packed.unpackRows(job.row, rows, rows_.data());
            Renderer::uploadRows(*job.texture, rows_.data(), job.row, rows);
        }
        job.row += rows;
    }
    if (job.row < r.height) return false;
    job.texture->opaque = r.opaque;
    job.done.reset();
    ++loads_;
    entries_.insert_or_assign(key, Entry{std::move(job.texture), frame_});
    return true;
}

void SpriteCache::upload(double budgetMs) {
    if (jobs_.empty()) return;
    const double until = nowMs() + budgetMs;
    bool bigMade = false;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (advance(it->first, it->second, until, bigMade)) {
            it = jobs_.erase(it);
        } else {
            ++it;
        }
        if (nowMs() >= until) break;
    }
    if (jobs_.empty() && !rows_.empty()) {
        std::vector<uint32_t>().swap(rows_);  // a band of a big image
#if defined(__GLIBC__)
        // The big images were made and freed in the rasteriser threads' malloc arenas and their
        // textures' makings churned this one; glibc hands back free room inside a heap only when
        // asked. Asked once per batch of big images, on the rasteriser's thread.
        rasteriser_.post([]() -> void* {
            malloc_trim(0);
            return nullptr;
        });
#endif
    }
}

void SpriteCache::waitRasterised() {
    for (auto& [key, job] : jobs_) {
        if (job.image.valid()) job.image.wait();
    }
}

void SpriteCache::finishPending() {
    waitRasterised();
    while (!jobs_.empty()) upload(1e9);
}

Sprite SpriteCache::get(const SpriteRef& ref, int pixelWidth, int pixelHeight) {
    return lookup(ref, pixelWidth, pixelHeight, false);
}

Sprite SpriteCache::getExact(const SpriteRef& ref, int pixelWidth, int pixelHeight, bool stretch) {
    const bool svg = isSvg(ref.path);
    return lookup(ref, pixelWidth, pixelHeight, svg, svg && stretch);
}

Sprite SpriteCache::lookup(const SpriteRef& ref, int pixelWidth, int pixelHeight, bool nearest, bool stretch) {
    Sprite sprite;
    sprite.naturalSize = ref.naturalSize;
    sprite.border = ref.border;
    if (ref.empty() || failed_.count(ref.path)) return sprite;
    const bool svg = isSvg(ref.path);
    pixelWidth = std::clamp(pixelWidth, 1, kMaxSide);
    pixelHeight = std::clamp(pixelHeight, 1, kMaxSide);
    key_.assign(ref.path);
    if (svg) {
        char size[32];
        std::snprintf(size, sizeof size, stretch ? "#%dx%d~" : nearest ? "#%dx%d=" : "#%dx%d", pixelWidth, pixelHeight);
        key_ += size;
    }
    auto it = entries_.find(key_);
    if (it == entries_.end() && svg && background_) {
        auto job = jobs_.find(key_);
        if (job == jobs_.end()) {
            Job j;
            j.error = std::make_shared<std::string>();
            j.nearest = nearest;
            j.path = ref.path;
            j.cancelled = std::make_shared<std::atomic<bool>>(false);
            j.image = rasteriser_.post([path = ref.path, w = pixelWidth, h = pixelHeight, error = j.error,
                                        cancelled = j.cancelled, stretch]() -> void* {
                if (*cancelled) return nullptr;
                return makeRaster(path, w, h, stretch, *error);
            });
            jobs_.emplace(key_, std::move(j));
        }
        return sprite;  // upload() makes its texture once it is rasterised
    }
    if (it == entries_.end()) {
        std::string error;
        auto tex = svg ? renderer_.loadImage(ref.path, pixelWidth, pixelHeight, error, nearest, stretch)
                       : renderer_.loadImage(ref.path, 0, 0, error);
        if (!tex) {
            failed_[ref.path] = true;
            logWarning("sprite: " + error);
            return sprite;
        }
        ++loads_;
        it = entries_.emplace(key_, Entry{std::move(tex), frame_}).first;
    }
    it->second.lastUsed = frame_;
    sprite.texture = it->second.texture;
    return sprite;
}

Sprite SpriteCache::getScaled(const SpriteRef& ref, float scale) {
    const int w = std::max(1, static_cast<int>(std::lround(ref.naturalSize.x * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(ref.naturalSize.y * scale)));
    return get(ref, w, h);
}

Sprite SpriteCache::getScaled(const std::string& path, float scale) {
    std::string error;
    SpriteRef ref = SpriteRef::fromFile(path, &error);
    if (ref.empty()) {
        if (!failed_.count(path)) {
            failed_[path] = true;
            logWarning("sprite: " + error);
        }
        return {};
    }
    return getScaled(ref, scale);
}

void SpriteCache::trim(uint64_t frames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Only textures nobody else holds: a sprite renderer keeps its own reference and does not
        // come back to the cache while its size stays the same.
        if (it->second.texture.use_count() == 1 && frame_ - it->second.lastUsed > frames) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteCache::clear() {
    dropJobs();
    entries_.clear();
    failed_.clear();
}

}  // namespace eng
