/*
 * Collects image and glyph quads into one vertex list and cuts that list into batches sharing a
 * sprite and a font. Each append first calls useSprite or useFont, which keeps, adjusts or opens a
 * batch, then adds four vertices per quad and raises the last batch's quadCount. Quads stay in
 * call order.
 */
#include "platform/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/TextLayout.h"

namespace nb {

// Clamping comes before the cast, so a byte cannot wrap: 0.5 gives 127.5 and is stored as 128, and
// 1.2 is stored as 255.
void packColor(const Color& c, uint8_t out[4]) {
    auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    out[0] = q(c.r);
    out[1] = q(c.g);
    out[2] = q(c.b);
    out[3] = q(c.a);
}

void UiMeshBuilder::clear() {
    vertices.clear();
    batches.clear();
    // A null sprite is a real choice (white), so only these flags can tell it from no choice yet.
    spriteSet_ = fontSet_ = false;
}

// The new batch starts at the next quad and inherits both textures, so a switch from sprite A to B
// under font F gives the pair B and F.
void UiMeshBuilder::open() {
    UiBatch b{nullptr, nullptr, uint32_t(quadCount()), 0};
    if (!batches.empty()) {
        b.sprite = batches.back().sprite;
        b.font = batches.back().font;
    }
    batches.push_back(b);
}

void UiMeshBuilder::useSprite(const Sprite* s) {
    if (batches.empty()) open();
    UiBatch& b = batches.back();
    // Until the first image the batch holds only text, which does not sample the sprite, so it can
    // take one without being split. A batch with no quads can change its sprite freely too.
    if (!spriteSet_ || b.quadCount == 0) {
        b.sprite = s;
        spriteSet_ = true;
        return;
    }
    if (b.sprite == s) return;
    open();
    batches.back().sprite = s;
}

void UiMeshBuilder::useFont(Font* f) {
    if (batches.empty()) open();
    UiBatch& b = batches.back();
    if (!fontSet_ || b.quadCount == 0) {
        b.font = f;
        fontSet_ = true;
        return;
    }
    if (b.font == f) return;
    open();
    batches.back().font = f;
}

void UiMeshBuilder::image(const Sprite* sprite, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1, Color color) {
    useSprite(sprite);
    UiVertex v{};
    packColor(color, v.color);
    v.mode = 0;
    v.threshold = 0;
    v.z = 0;
    auto put = [&](float x, float y, float u, float t) {
        v.x = x, v.y = y, v.u = u, v.v = t;
        vertices.push_back(v);
    };
    put(x0, y1, u0, v0);
    put(x1, y1, u1, v0);
    put(x1, y0, u1, v1);
    put(x0, y0, u0, v1);
    batches.back().quadCount++;
}

void appendGlyphVertices(std::vector<UiVertex>& out, const std::vector<GlyphQuad>& quads, Color color, Color outline,
                         float threshold, const Mat4* xform, float unitScale, bool mirrorX) {
    UiVertex v{};
    packColor(color, v.color);
    packColor(outline, v.outline);
    v.mode = 1;
    v.threshold = threshold;
    // Only x is negated while the corner order stays the same, so mirroring reverses the quads'
    // winding.
    const float sx = mirrorX ? -unitScale : unitScale;
    auto put = [&](float x, float y, float u, float t) {
        if (xform) {
            Vec4 p = *xform * Vec4(x * sx, y * unitScale, 0.f, 1.f);
            v.x = p.x, v.y = p.y, v.z = p.z;
        } else {
            v.x = x * sx, v.y = y * unitScale, v.z = 0;
        }
        v.u = u, v.v = t;
        out.push_back(v);
    };
    for (const GlyphQuad& q : quads) {
        put(q.x0, q.y1, q.u0, q.v0);
        put(q.x1, q.y1, q.u1, q.v0);
        put(q.x1, q.y0, q.u1, q.v1);
        put(q.x0, q.y0, q.u0, q.v1);
    }
}

void UiMeshBuilder::glyphs(Font* font, const std::vector<GlyphQuad>& quads, Color color, Color outline, float threshold,
                           const Mat4* xform, float unitScale, bool mirrorX) {
    if (quads.empty()) return;
    useFont(font);
    // The nb:: is needed because the member function of the same name hides the free one.
    nb::appendGlyphVertices(vertices, quads, color, outline, threshold, xform, unitScale, mirrorX);
    batches.back().quadCount += uint32_t(quads.size());
}

// v must hold whole quads: 8 vertices add 2 to quadCount.
void UiMeshBuilder::appendGlyphVertices(Font* font, const std::vector<UiVertex>& v) {
    if (v.empty()) return;
    useFont(font);
    vertices.insert(vertices.end(), v.begin(), v.end());
    batches.back().quadCount += uint32_t(v.size() / 4);
}

}  // namespace nb
