/*
 * Packs 32-bit pixels into runs and plain stretches row by row, and unpacks any range of rows
 * again. A table gives each row's starting word, so unpacking can begin at any row and repeated
 * rows can share one start. The dimensions are set only after a complete pack, so a failed one
 * leaves an image that reports itself empty and unpacks nothing.
 */
#include "engine/render/PackedImage.h"

#include <algorithm>
#include <cstring>

namespace eng {

namespace {
// Shorter repeats go out as plain pixels: a run costs two words.
constexpr int kMinRun = 3;
}  // namespace

// A row A A A A B C D D becomes 9, A, 8, B, C, D, D: a run of four (4 << 1 | 1), then one plain
// stretch of four (4 << 1) that the pair D D joins, being too short for a run.
bool PackedImage::pack(const uint32_t* pixels, int width, int height, size_t pitch, size_t maxBytes) {
    words_.clear();
    rows_.clear();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) return false;
    const size_t maxWords = maxBytes / sizeof(uint32_t);
    rows_.reserve(static_cast<size_t>(height));
    const uint32_t* above = nullptr;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        // Only the width is compared, so padding between rows does not matter. In a series of
        // equal rows each takes over the start of the one before, and all point at the same words.
        if (above && std::memcmp(row, above, static_cast<size_t>(width) * sizeof(uint32_t)) == 0) {
            rows_.push_back(rows_.back());
            above = row;
            continue;
        }
        rows_.push_back(static_cast<uint32_t>(words_.size()));
        // An index, not a pointer, because adding words may move the vector's storage.
        size_t plainHeader = 0;  // where the open stretch of plain pixels has its header
        bool plainOpen = false;
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && row[x + run] == row[x]) ++run;
            if (run >= kMinRun) {
                plainOpen = false;
                words_.push_back(static_cast<uint32_t>(run) << 1 | 1u);
                words_.push_back(row[x]);
            } else {
                if (!plainOpen) {
                    plainHeader = words_.size();
                    words_.push_back(0);
                    plainOpen = true;
                }
                words_.insert(words_.end(), row + x, row + x + run);
                // The count sits above the flag bit, so adding the shifted length extends the
                // stretch and leaves the flag at 0.
                words_[plainHeader] += static_cast<uint32_t>(run) << 1;
            }
            x += run;
            if (words_.size() > maxWords) {
                words_.clear();
                words_.shrink_to_fit();
                rows_.clear();
                rows_.shrink_to_fit();
                return false;
            }
        }
        above = row;
    }
    words_.shrink_to_fit();
    width_ = width;
    height_ = height;
    return true;
}

// Rows outside the image are skipped, and their place in the output is left as it was: with
// firstRow -2, image row 0 lands in output row 2.
void PackedImage::unpackRows(int firstRow, int rows, uint32_t* out) const {
    const int last = std::min(height_, firstRow + rows);
    for (int y = std::max(0, firstRow); y < last; ++y) {
        const uint32_t* w = words_.data() + rows_[static_cast<size_t>(y)];
        uint32_t* dst = out + static_cast<size_t>(y - firstRow) * static_cast<size_t>(width_);
        for (int x = 0; x < width_;) {
            const uint32_t header = *w++;
            const int count = static_cast<int>(header >> 1);
            if (header & 1u) {
                std::fill_n(dst + x, count, *w++);
            } else {
                std::memcpy(dst + x, w, static_cast<size_t>(count) * sizeof(uint32_t));
                w += count;
            }
            x += count;
        }
    }
}

}  // namespace eng
