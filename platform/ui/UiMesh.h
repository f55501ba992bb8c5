#pragma once
// The vertices the UI draws: textured quads, batched by texture. Images sample their sprite (or white),
// text samples its font's distance field; one shader does both, so a canvas with one font and no
// sprite switches is one draw call.

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace nb {

class Sprite;
class Font;
struct GlyphQuad;

struct UiVertex {
    float x, y, z;
    float u, v;
    uint8_t color[4];
    uint8_t outline[4];
    float mode;       // 0 image, 1 distance-field text
    float threshold;  // text: field value of the outline's outer edge (the glyph edge = no outline)
};

struct UiBatch {
    const Sprite* sprite;  // nullptr: white
    Font* font;            // nullptr: none yet
    uint32_t firstQuad;
    uint32_t quadCount;
};

class UiMeshBuilder {
public:
    // Rebuilt in place whenever a label or an element changes: room for a screenful of interface up
    // front, so a text or a panel shown in play does not grow it.
    UiMeshBuilder() {
        vertices.reserve(4 * kReservedQuads);
        batches.reserve(kReservedBatches);
    }
    static constexpr size_t kReservedQuads = 256;
    static constexpr size_t kReservedBatches = 16;

    std::vector<UiVertex> vertices;  // 4 per quad: top-left, top-right, bottom-right, bottom-left
    std::vector<UiBatch> batches;

    void clear();
    size_t quadCount() const { return vertices.size() / 4; }
    // An image quad in layout units with its texture coordinates (v0 at the top edge).
    void image(const Sprite* sprite, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               Color color);
    // Glyph quads at `offset`, each point transformed by `xform` when given (world-space text).
    void glyphs(Font* font, const std::vector<GlyphQuad>& quads, Color color, Color outline, float threshold,
                const Mat4* xform = nullptr, float unitScale = 1.f, bool mirrorX = false);
    // Appends already built vertices for `font` (cached world-space text).
    void appendGlyphVertices(Font* font, const std::vector<UiVertex>& v);

private:
    void useSprite(const Sprite* s);
    void useFont(Font* f);
    void open();
    bool spriteSet_ = false, fontSet_ = false;
};

void packColor(const Color& c, uint8_t out[4]);

// Four vertices per glyph quad; points are (x * unitScale, y * unitScale), x negated with mirrorX, then
// transformed by `xform` when given.
void appendGlyphVertices(std::vector<UiVertex>& out, const std::vector<GlyphQuad>& quads, Color color, Color outline,
                         float threshold, const Mat4* xform = nullptr, float unitScale = 1.f, bool mirrorX = false);

}  // namespace nb
