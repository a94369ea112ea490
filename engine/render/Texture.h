#pragma once
// A GPU (or software-renderer) texture owned through a shared_ptr. Made by the Renderer; freed
// when the last holder lets go. The native handle is only for the renderer's own .cpp files.
#include <memory>
#include <string>

namespace eng {

class Texture {
public:
    // `rendererAlive` reads false once the renderer that made the texture is gone (it freed the
    // native texture with itself).
    Texture(void* native, int width, int height, std::shared_ptr<const bool> rendererAlive);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void* native() const { return native_; }
    // Where the pixels came from (a file path and size), for logs.
    std::string label;
    // Every pixel is fully opaque (known for rasterised images): drawn untinted over an area,
    // nothing beneath it shows.
    bool opaque = false;

private:
    void* native_;
    int width_;
    int height_;
    std::shared_ptr<const bool> rendererAlive_;
};

}  // namespace eng
