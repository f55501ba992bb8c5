#pragma once
// An image for the UI: a PNG (any format stb_image reads) decoded once into RGBA8. The pixels stay in
// memory so a lost GL context can be refilled; the texture is made on first draw by the UI backend.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/GpuTexture.h"

namespace nb {

class LoadContext;

class Sprite {
public:
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    std::string name;

    // A content path under the content root.
    static std::shared_ptr<Sprite> loadAsset(std::string_view path, LoadContext& ctx);
    // The same from code; throws ContentError naming the file.
    static std::shared_ptr<Sprite> fromFile(const std::string& file, std::string name);
    // Rows top first, 4 bytes per pixel.
    static std::shared_ptr<Sprite> fromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name);

    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return height_ > 0 ? float(width_) / float(height_) : 1.f; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }

    uigl::GpuTexture& gpuTexture() const { return gpu_; }

private:
    Sprite() = default;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
    mutable uigl::GpuTexture gpu_;
};

}  // namespace nb
