/*
 * Converts between encoded image files and RGBA pixels in memory. Loading a file reads it whole
 * and passes the bytes to the in-memory loader, so both routes share one decoder and one place
 * that copies the result. Writing encodes a complete PNG in memory before the target file is
 * touched.
 */
#include "platform/render/PixelImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/services/RegularFile.h"

namespace nb {

namespace {
// Takes ownership of the decoder's buffer and frees it after copying. A null buffer means decoding
// failed, and out is then left unchanged.
bool take(unsigned char* px, int w, int h, PixelImage& out, std::string* error) {
    if (!px) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    return true;
}
}  // namespace

bool loadImage(const std::filesystem::path& file, PixelImage& out, std::string* error) {
    // Files are read up to a limit of 256 MiB.
    const FileRead read = readRegularFile(file, 256u << 20);
    if (!read) {
        if (error) *error = "cannot read " + file.string() + ": " + read.error;
        return false;
    }
    return loadImageFromMemory(reinterpret_cast<const uint8_t*>(read.text.data()), read.text.size(), out, error);
}

bool loadImageFromMemory(const uint8_t* data, size_t size, PixelImage& out, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The final 4 requests four channels whatever the file holds, which the size computed in
    // take() relies on.
    unsigned char* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
    return take(px, w, h, out, error);
}

bool writePng(const std::filesystem::path& file, const PixelImage& image, std::string* error) {
    // The encoder reads height rows of width * 4 bytes, so the buffer must match exactly.
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        if (error) *error = "empty or malformed image";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Encoded in memory, then written like every file the game keeps (never through a link, whole or not at all).
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = "cannot encode " + file.string();
        return false;
    }
    if (std::string err = replaceFileDurably(file, png); !err.empty()) {
        if (error) *error = std::move(err);
        return false;
    }
    return true;
}

}  // namespace nb
