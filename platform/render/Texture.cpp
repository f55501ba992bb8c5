/*
 * Creates textures from memory, from image files or from two small images generated in code.
 * loadAsset() serves content, reporting errors through its LoadContext, while loadFile() throws;
 * both end in fromImage(). The built-in textures are shared, so a change to one shows wherever it
 * is used.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"

namespace nb {

Texture::Texture(PixelImage image, std::string n) : name(std::move(n)), image_(std::move(image)) {}

std::shared_ptr<Texture> Texture::fromImage(PixelImage image, std::string n) {
    return std::make_shared<Texture>(std::move(image), std::move(n));
}

void Texture::setImage(PixelImage image) {
    image_ = std::move(image);
    // Lets a holder of an older copy see that the pixels changed by comparing numbers.
    ++version_;
}

namespace {

PixelImage makeWhite() {
    PixelImage im;
    im.width = im.height = 1;
    im.rgba = {255, 255, 255, 255};
    return im;
}

// White with an alpha that falls off smoothly to the rim: puffs and sparks.
PixelImage makeParticleDot() {
    PixelImage im;
    im.width = im.height = 32;
    im.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Samples pixel centres, so x runs evenly from about -0.97 to 0.97 and the dot is
            // symmetric.
            const float dx = (x + 0.5f) / 16.f - 1.f, dy = (y + 0.5f) / 16.f - 1.f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.f - r, 0.f, 1.f);
            // Smoothstep flattens the slope at the centre and the rim: 0.25 becomes about 0.16,
            // while 0.5 stays.
            a = a * a * (3.f - 2.f * a);
            uint8_t* p = &im.rgba[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * 255.f));
        }
    return im;
}

}  // namespace

// The first call builds both textures, whichever name it asks for.
std::shared_ptr<Texture> Texture::builtin(std::string_view n) {
    static const auto white = [] {
        auto t = fromImage(makeWhite(), "builtin:white");
        t->mipmaps = false;
        t->filter = TextureFilter::Nearest;
        return t;
    }();
    static const auto dot = [] {
        auto t = fromImage(makeParticleDot(), "builtin:particle");
        t->wrap = TextureWrap::Clamp;
        return t;
    }();
    if (n == "white") return white;
    if (n == "particle") return dot;
    return nullptr;
}

std::shared_ptr<Texture> Texture::loadAsset(std::string_view path, LoadContext& ctx) {
    // The prefix has 8 characters, so "builtin:white" looks up "white".
    if (path.substr(0, 8) == "builtin:") {
        if (auto t = builtin(path.substr(8))) return t;
        ctx.fail("unknown built-in texture \"" + std::string(path) + "\" (builtin:white, builtin:particle)");
    }
    const std::filesystem::path file = ctx.resolvePath(path);
    PixelImage im;
    std::string error;
    if (!loadImage(file, im, &error)) ctx.fail("texture \"" + std::string(path) + "\": " + error);
    return fromImage(std::move(im), std::string(path));
}

std::shared_ptr<Texture> Texture::loadFile(const std::string& fileName) {
    const std::filesystem::path file(fileName);
    PixelImage im;
    std::string error;
    if (!loadImage(file, im, &error)) throw ContentLoadError("texture " + file.string() + ": " + error);
    // Keeps the bare file name, where loadAsset() keeps the path as given.
    return fromImage(std::move(im), file.filename().string());
}

}  // namespace nb
