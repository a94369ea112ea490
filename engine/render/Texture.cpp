#include "engine/render/Texture.h"

#include <SDL.h>

namespace eng {

Texture::Texture(void* native, int width, int height, std::shared_ptr<const bool> rendererAlive)
    : native_(native), width_(width), height_(height), rendererAlive_(std::move(rendererAlive)) {}

Texture::~Texture() {
    // A renderer frees its textures with itself; only free ours while it is still there.
    if (native_ && rendererAlive_ && *rendererAlive_) {
        SDL_DestroyTexture(static_cast<SDL_Texture*>(native_));
    }
}

}  // namespace eng
