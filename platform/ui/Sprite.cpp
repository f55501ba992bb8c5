/*
 * Builds sprites from RGBA pixels in memory or from an image file. loadAsset resolves a content
 * path and calls fromFile, which decodes the image and ends in fromPixels, so both sources pass
 * the same size check. Bad input throws ContentError, which loadAsset passes to the load context.
 */
#include "platform/ui/Sprite.h"

#include <filesystem>
#include <stb/stb_image.h>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"

namespace nb {

Sprite::~Sprite() { uigl::releaseTexture(gpu_); }

std::shared_ptr<Sprite> Sprite::fromPixels(int width, int height, std::vector<uint8_t> rgba, std::string n) {
    // The signs are tested before the casts to size_t, which would turn a negative into a huge
    // number; 2x3 needs 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        throw ContentError("sprite \"" + n + "\": pixel data does not match " + std::to_string(width) + "x" +
                           std::to_string(height) + " RGBA");
    std::shared_ptr<Sprite> s(new Sprite());
    s->name = std::move(n);
    s->width_ = width;
    s->height_ = height;
    s->rgba_ = std::move(rgba);
    return s;
}

std::shared_ptr<Sprite> Sprite::fromFile(const std::string& fileName, std::string n) {
    const std::filesystem::path file(fileName);
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb return RGBA whatever the file's own channel count.
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        throw ContentError("sprite \"" + n + "\": cannot read image " + file.filename().string() + " (" +
                           (why ? why : "unknown error") + ")");
    }
    // Copied so that stb's buffer is freed before fromPixels, which can throw.
    std::vector<uint8_t> rgba(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return fromPixels(w, h, std::move(rgba), std::move(n));
}

std::shared_ptr<Sprite> Sprite::loadAsset(std::string_view path, LoadContext& ctx) {
    std::filesystem::path file = ctx.resolvePath(path);
    try {
        return fromFile(file, std::string(path));
    } catch (const ContentError& e) {
        ctx.fail(e.what());
    }
    return nullptr;  // not reached: fail() throws
}

}  // namespace nb
