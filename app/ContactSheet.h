#pragma once
// A contact sheet of a headless run: every few frames, what the player sees shrunk into the next tile
// of a grid, written as one PNG at the end (`--contact-sheet sheet.png --sheet-every 0.5`).
#include <filesystem>
#include <string>

#include "platform/render/PixelImage.h"

namespace nb {

class Renderer;

class ContactSheet {
public:
    ContactSheet(int columns, int shrink) : columns_(columns), shrink_(shrink) {}
    // Adds the frame the renderer last drew. False without pixels (no OpenGL backend).
    bool add(Renderer& renderer);
    bool write(const std::filesystem::path& file, std::string* error = nullptr) const;
    int tiles() const { return tiles_; }

private:
    int columns_;
    int shrink_;  // a tile is the frame divided by this in each direction
    int tiles_ = 0;
    int tileW_ = 0, tileH_ = 0;
    PixelImage frame_;
    std::vector<PixelImage> row_;  // tiles so far, in order
};

}  // namespace nb
