#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nb {

// 8-bit RGBA pixels, top row first.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// PNG, JPEG, ... through stb_image. On failure returns false and says why in `error`.
bool loadImage(const std::filesystem::path& file, PixelImage& out, std::string* error = nullptr);
bool loadImageFromMemory(const uint8_t* data, size_t size, PixelImage& out, std::string* error = nullptr);
// Writes a PNG through stb_image_write, creating the parent directory.
bool writePng(const std::filesystem::path& file, const PixelImage& image, std::string* error = nullptr);

}  // namespace nb
