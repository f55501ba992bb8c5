#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/GpuResource.h"
#include "platform/render/PixelImage.h"

namespace nb {

class LoadContext;

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

// A 2D RGBA texture asset, shared; the pixels stay on the CPU side too (textures here are small).
class Texture {
public:
    std::string name;
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true;

    Texture() = default;
    Texture(PixelImage image, std::string name);
    static std::shared_ptr<Texture> fromImage(PixelImage image, std::string name = "texture");
    // "white" (1x1) and "particle" (a soft round dot), shared process-wide; null for other names.
    static std::shared_ptr<Texture> builtin(std::string_view name);
    // "builtin:NAME" or an image file inside the content root.
    static std::shared_ptr<Texture> loadAsset(std::string_view path, LoadContext& ctx);
    // Outside the content loader (tools, tests); throws ContentLoadError.
    static std::shared_ptr<Texture> loadFile(const std::string& file);

    const PixelImage& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    void setImage(PixelImage image);
    uint64_t version() const { return version_; }

    mutable std::unique_ptr<GpuResource> gpu;  // the backend's copy

private:
    PixelImage image_;
    uint64_t version_ = 1;
};

}  // namespace nb
