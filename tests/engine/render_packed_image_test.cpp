// Big images are packed between their rasterisation and their upload: what comes out must be the
// image, pixel for pixel, in every band the upload asks for, and a texture made from the packed
// form must draw exactly as one made from the whole surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/render/PackedImage.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteCache.h"
#include "engine/render/Window.h"

namespace {

const std::string kSprites = std::string(DS_ASSET_DIR) + "/sprites/";

// Unpacks in bands of `band` rows (the last one short) and compares with the source.
::testing::AssertionResult unpacksExactly(const eng::PackedImage& packed, const uint32_t* pixels, size_t pitch,
                                          int band) {
    std::vector<uint32_t> rows(static_cast<size_t>(packed.width()) * static_cast<size_t>(band), 0xdeadbeefu);
    for (int y0 = 0; y0 < packed.height(); y0 += band) {
        const int n = std::min(band, packed.height() - y0);
        packed.unpackRows(y0, n, rows.data());
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < packed.width(); ++x) {
                const uint32_t want = pixels[static_cast<size_t>(y0 + y) * pitch + static_cast<size_t>(x)];
                const uint32_t got = rows[static_cast<size_t>(y) * static_cast<size_t>(packed.width()) + static_cast<size_t>(x)];
                if (got != want) {
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y0 + y << ") is " << std::hex << got
                                                         << ", was " << want << " (bands of " << std::dec << band << ")";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The shipped backdrops at a phone's screen size: gradients, curves and soft shapes that every
// band edge of the upload cuts through.
TEST(PackedImage, TheBackdropsComeBackPixelForPixelInAnyBandsAndPackSmall) {
    for (const char* file : {"world/bg_dusk.svg", "world/bg_garden.svg", "world/bg_night.svg", "world/bg_menu.svg"}) {
        SCOPED_TRACE(file);
        std::string error;
        void* image = eng::Renderer::rasteriseImage(kSprites + file, 1106, 1966, error);
        ASSERT_NE(image, nullptr) << error;
        size_t pitch = 0;
        const uint32_t* pixels = eng::Renderer::imagePixels(image, pitch);
        ASSERT_NE(pixels, nullptr);
        const int w = eng::Renderer::imageWidth(image), h = eng::Renderer::imageHeight(image);
        const size_t raw = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        eng::PackedImage packed;
        ASSERT_TRUE(packed.pack(pixels, w, h, pitch, raw / 4));
        EXPECT_EQ(packed.width(), w);
        EXPECT_EQ(packed.height(), h);
        EXPECT_LT(packed.bytes(), raw / 6) << "packed " << packed.bytes() << " of " << raw;
        for (int band : {eng::SpriteCache::kUploadRows, 7, h}) EXPECT_TRUE(unpacksExactly(packed, pixels, pitch, band));
        eng::Renderer::freeImage(image);
    }
}

// Small hand-made images for the edges of the format: runs that end a row, repeats too short to
// be runs, rows equal to the one above (also after a different row), a one-pixel-wide image, and
// rows that lie apart in memory.
TEST(PackedImage, EdgesOfRowsRunsAndRepeatedRowsComeBackExactly) {
    struct Case {
        const char* name;
        int w, h;
        size_t pitch;
        std::vector<uint32_t> pixels;
    };
    const uint32_t a = 0xff0000ffu, b = 0x80ffffffu, c = 0x00000000u;
    std::vector<Case> cases = {
        {"runs and plain pixels", 9, 2, 9, {a, a, a, b, c, b, b, c, c, /**/ a, b, b, b, b, b, b, b, b}},
        {"rows repeated, then changed, then repeated", 4, 5, 4,
         {a, a, a, a, a, a, a, a, b, a, b, a, b, a, b, a, a, a, a, a}},
        {"one pixel wide", 1, 4, 1, {a, a, b, a}},
        {"rows apart in memory", 3, 3, 5, {a, b, c, 0, 0, a, b, c, 9, 9, c, c, c, 7, 7}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        eng::PackedImage packed;
        ASSERT_TRUE(packed.pack(t.pixels.data(), t.w, t.h, t.pitch, 1 << 20));
        for (int band : {1, 2, t.h}) EXPECT_TRUE(unpacksExactly(packed, t.pixels.data(), t.pitch, band));
    }
}

// Noise packs into no less than it was: past the limit it gives up and holds nothing.
TEST(PackedImage, FineDetailIsRefusedPastTheLimit) {
    std::mt19937 rng(7);
    std::vector<uint32_t> noise(256 * 256);
    for (uint32_t& p : noise) p = rng();
    eng::PackedImage packed;
    EXPECT_FALSE(packed.pack(noise.data(), 256, 256, 256, noise.size()));  // a quarter of its bytes
    EXPECT_TRUE(packed.empty());
    EXPECT_EQ(packed.bytes(), 0u);
    EXPECT_TRUE(packed.pack(noise.data(), 256, 256, 256, noise.size() * 8)) << "twice its bytes is room enough";
    EXPECT_TRUE(unpacksExactly(packed, noise.data(), 256, 64));
}

// Through the sprite cache in a window's way (rasterised on its thread, packed, uploaded a band
// at a time over several calls), the backdrop draws exactly as the same file made whole at once.
TEST(PackedImage, ABackdropUploadedFromItsPackedFormDrawsAsTheWholeImageDoes) {
    eng::Window::Config cfg;
    cfg.offscreen = true;
    cfg.width = 1106;
    cfg.height = 1966;
    std::string error;
    auto window = eng::Window::create(cfg, error);
    ASSERT_TRUE(window) << error;
    eng::Renderer& r = window->renderer();
    const eng::SpriteRef ref{kSprites + "world/bg_night.svg", {576, 1024}, {}};

    auto drawn = [&](const eng::Texture& t) {
        r.beginFrame(eng::Color::black());
        eng::Quad q;
        q.pivot = {0, 0};
        q.size = {static_cast<float>(t.width()), static_cast<float>(t.height())};
        r.drawTexture(t, {}, q);
        std::vector<uint32_t> out;
        int w = 0, h = 0;
        EXPECT_TRUE(r.readPixels(out, w, h));
        r.endFrame();
        return out;
    };
    auto whole = r.loadImage(ref.path, 1106, 1966, error, true);
    ASSERT_TRUE(whole) << error;
    ASSERT_GE(static_cast<long>(whole->width()) * whole->height(), eng::SpriteCache::kBigTexturePixels)
        << "big enough to be packed";
    const std::vector<uint32_t> want = drawn(*whole);

    eng::SpriteCache& cache = r.sprites();
    cache.setBackgroundRasterising(true);
    EXPECT_FALSE(cache.getExact(ref, 1106, 1966).valid());
    cache.waitRasterised();
    int calls = 0;
    while (cache.pending() && calls < 1000) {
        cache.upload(0.05);  // a budget that sends a band or two a call
        ++calls;
    }
    EXPECT_GT(calls, 2) << "sent in bands";
    const eng::Sprite s = cache.getExact(ref, 1106, 1966);
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.texture->width(), whole->width());
    EXPECT_EQ(s.texture->height(), whole->height());
    EXPECT_EQ(s.texture->opaque, whole->opaque);
    const std::vector<uint32_t> got = drawn(*s.texture);
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0u) << "pixels that differ";
    cache.setBackgroundRasterising(false);
}

}  // namespace
