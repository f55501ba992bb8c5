#pragma once
// Lays text out into glyph quads: UTF-8 decoding, kerning, line breaks ('\n' and, when wrapping, at
// spaces or inside a word too long for a line), line spacing and alignment. Shared by Text (canvas
// units) and TextMesh (font pixels). Runs only when a text or its box changes.

#include <string_view>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace nb {

class Font;

struct GlyphQuad {
    float x0, y0, x1, y1;  // y up
    float u0, v0, u1, v1;  // v0 at the top edge (y1)
};

struct TextSettings {
    float size = 14;        // pixel height of the font, in layout units
    float lineSpacing = 1;  // multiple of the font's line height
    float wrapWidth = -1;   // < 0: no wrapping
};

struct TextMetrics {
    float width = 0;   // widest line (advances, trailing spaces left out)
    float height = 0;  // ascent of the first line to descent of the last
    int lines = 0;
    bool wordsFit = true;  // false if a word had to be split to honour wrapWidth
};

// Measures without producing quads.
TextMetrics measureText(Font& font, std::string_view utf8, const TextSettings& s);

// Lays the text into `box` with `anchor` (line alignment from its column, block placement from its
// row); the block may overflow the box. Appends quads to `out` (visible glyphs only).
TextMetrics layoutText(Font& font, std::string_view utf8, const TextSettings& s, const UiRect& box, TextAnchor anchor,
                       std::vector<GlyphQuad>& out);

// The largest whole size in [minSize, maxSize] at which the text fits `box` (wrapping if wrap is on);
// minSize if none does. Both are first held to [1, kMaxTextSize].
inline constexpr int kMaxTextSize = 4096;
float bestFitSize(Font& font, std::string_view utf8, TextSettings s, const UiRect& box, bool wrap, int minSize,
                  int maxSize);

// Decodes one code point and advances `i`; malformed input gives U+FFFD and skips one byte.
char32_t decodeUtf8(std::string_view s, size_t& i);

}  // namespace nb
