/*
 * Shrinks captured frames into equally sized tiles held in memory, then lays them out row by row
 * on a black sheet and saves it as a PNG. The first captured frame fixes the tile size for all
 * later ones, which lets write() place tiles by index alone.
 */
#include "app/ContactSheet.h"

#include <algorithm>

#include "platform/render/Renderer.h"

namespace nb {

bool ContactSheet::add(Renderer& renderer) {
    if (!renderer.readPixels(frame_.rgba, frame_.width, frame_.height) || frame_.empty()) return false;
    if (tiles_ == 0) {
        // Division drops the remainder: a 390 x 844 frame with a shrink of 3 gives 130 x 281
        // tiles, and the last pixel row is left out.
        tileW_ = std::max(frame_.width / shrink_, 1);
        tileH_ = std::max(frame_.height / shrink_, 1);
    }
    // A box filter: each tile pixel is the mean of its shrink x shrink block.
    PixelImage tile;
    tile.width = tileW_;
    tile.height = tileH_;
    // Only the colour channels are written below, so alpha keeps this 255. A tile pixel whose
    // block lies wholly outside a smaller later frame has n == 0 and stays white.
    tile.rgba.assign(size_t(tileW_) * size_t(tileH_) * 4, 255);
    for (int y = 0; y < tileH_; ++y)
        for (int x = 0; x < tileW_; ++x) {
            int sum[4] = {0, 0, 0, 0}, n = 0;
            for (int dy = 0; dy < shrink_; ++dy)
                for (int dx = 0; dx < shrink_; ++dx) {
                    const int sx = x * shrink_ + dx, sy = y * shrink_ + dy;
                    if (sx >= frame_.width || sy >= frame_.height) continue;
                    const uint8_t* p = frame_.pixel(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            uint8_t* out = &tile.rgba[(size_t(y) * size_t(tileW_) + size_t(x)) * 4];
            for (int c = 0; c < 3 && n; ++c) out[c] = uint8_t(sum[c] / n);
        }
    row_.push_back(std::move(tile));
    ++tiles_;
    return true;
}

bool ContactSheet::write(const std::filesystem::path& file, std::string* error) const {
    if (row_.empty()) {
        if (error) *error = "no frames were drawn";
        return false;
    }
    constexpr int kGap = 4;
    const int cols = std::min(columns_, tiles_);
    // Rounds up, so 10 tiles in 8 columns take (10 + 7) / 8 = 2 rows.
    const int rows = (tiles_ + cols - 1) / cols;
    PixelImage sheet;
    sheet.width = cols * tileW_ + (cols + 1) * kGap;
    sheet.height = rows * tileH_ + (rows + 1) * kGap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (int t = 0; t < tiles_; ++t) {
        // With 8 columns and 130 x 281 tiles, tile 9 falls in column 1 of row 1, at x = 4 + 134 =
        // 138 and y = 4 + 285 = 289.
        const int ox = kGap + (t % cols) * (tileW_ + kGap), oy = kGap + (t / cols) * (tileH_ + kGap);
        for (int y = 0; y < tileH_; ++y)
            std::copy_n(&row_[size_t(t)].rgba[size_t(y) * size_t(tileW_) * 4], size_t(tileW_) * 4,
                        &sheet.rgba[(size_t(oy + y) * size_t(sheet.width) + size_t(ox)) * 4]);
    }
    return writePng(file, sheet, error);
}

}  // namespace nb
