#pragma once
// A 32-bit image kept in a compact, lossless form between its rasterisation and its upload: each
// row as runs of one repeated pixel and stretches of pixels copied as they are, and a row equal
// to the one above it stored once for both. A backdrop the size of the screen (8.7 MB of pixels,
// mostly flat colour and vertical gradients) packs into a small share of that, so the whole image
// need not be held beside its new texture, which the graphics driver clears to its full size
// when it is made. Unpacking gives back every pixel exactly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class PackedImage {
public:
    // Packs width x height pixels, rows `pitch` pixels apart. Gives up (returns false, and the
    // image stays empty) once the packed form would pass maxBytes: an image of fine detail is
    // better sent as it is.
    bool pack(const uint32_t* pixels, int width, int height, size_t pitch, size_t maxBytes);
    // Rows [firstRow, firstRow + rows) into out, width pixels a row, rows packed together.
    void unpackRows(int firstRow, int rows, uint32_t* out) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return height_ == 0; }
    // Memory the packed form holds.
    size_t bytes() const { return words_.capacity() * sizeof(uint32_t) + rows_.capacity() * sizeof(uint32_t); }

private:
    // words_: per stretch a header, count << 1 | 1 for a run (one pixel follows) or count << 1
    // for pixels as they are (count pixels follow). rows_: where each row's first header is.
    std::vector<uint32_t> words_;
    std::vector<uint32_t> rows_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace eng
