/*
 * Turns UTF-8 text into positioned glyph quads in two passes. breakLines decodes the text into
 * scaled characters and cuts them into lines, both held in a per-thread scratch; layoutText then
 * walks those lines and places quads in the box. measureText stops after the first pass, and
 * bestFitSize calls it repeatedly to search for a size. Each run of breakLines overwrites the
 * scratch, so its lines must be used before the next measurement on that thread.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>

#include "platform/ui/Font.h"

namespace nb {

// Needs i < s.size(), as the first byte is read unchecked. The lead byte gives the number of
// continuation bytes, and each adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
char32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) n = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) n = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) n = 3, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= n; ++k) {
        int c = cont(size_t(k));
        if (c < 0) {
            // Skipping only the lead byte lets decoding resume at the byte that broke the
            // sequence: E2 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | char32_t(c);
    }
    // Rejects overlong forms (C0 80 would decode to 0, below the minimum 0x80), values past the
    // Unicode range and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(n) + 1;
    return cp;
}

namespace {

struct Char {
    const Font::Glyph* glyph;
    float advance;  // scaled
    float kern;     // scaled, against the previous character of the text
    bool space;
    bool newline;
};
// A half-open range of indices into chars. The newline or space that ended the line lies outside
// it.
struct Line {
    size_t begin, end;
    float width;
};

// Scratch kept between layouts so a re-layout allocates nothing once warmed up.
constexpr size_t kScratchChars = 256;

struct Scratch {
    std::vector<Char> chars;
    std::vector<Line> lines;
};
thread_local Scratch tScratch;

TextMetrics breakLines(Font& font, std::string_view utf8, const TextSettings& s, Scratch& sc) {
    const float k = s.size / Font::kBakeSize;
    sc.chars.clear();
    sc.lines.clear();
    // Room for any label at its first layout (at load), so a longer one shown later still fits.
    sc.chars.reserve(kScratchChars);
    sc.lines.reserve(kScratchChars / 8);
    const Font::Glyph* prev = nullptr;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeUtf8(utf8, i);
        // Dropped so that "\r\n" counts as one line break.
        if (cp == '\r') continue;
        if (cp == '\n') {
            sc.chars.push_back({nullptr, 0, 0, false, true});
            prev = nullptr;
            continue;
        }
        if (cp == '\t') cp = ' ';
        const Font::Glyph& g = font.glyph(cp);
        float kern = prev ? font.kerning(*prev, g) * k : 0.f;
        sc.chars.push_back({&g, g.advance * k, kern, cp == ' ', false});
        prev = &g;
    }

    TextMetrics m;
    const bool wrap = s.wrapWidth >= 0;
    size_t lineStart = 0, lastSpace = size_t(-1);
    float pen = 0, inkWidth = 0;
    for (size_t i = 0; i < sc.chars.size(); ++i) {
        const Char& c = sc.chars[i];
        if (c.newline) {
            sc.lines.push_back({lineStart, i, inkWidth});
            lineStart = i + 1;
            lastSpace = size_t(-1);
            pen = inkWidth = 0;
            continue;
        }
        // Kerning against the previous character does not apply at the start of a line, where that
        // character sits on the line above.
        const float after = pen + (i > lineStart ? c.kern : 0.f) + c.advance;
        // Spaces may run past the edge without causing a break. Requiring i > lineStart puts at
        // least one character on each wrapped line, so the loop advances even at width 0.
        if (wrap && !c.space && after > s.wrapWidth + 1e-3f && i > lineStart) {
            if (lastSpace != size_t(-1) && lastSpace >= lineStart) {
                // Break at the last space; the word that overflowed starts the next line.
                float w = 0, p = 0;
                // The width is summed again because inkWidth already includes part of the
                // overflowing word. With advances of 10, no kerning and a wrap width of 45, "ab
                // cd" overflows at 'd' (50); the line becomes [0, 2) with width 20, and 'c' starts
                // the next.
                for (size_t j = lineStart; j < lastSpace; ++j) {
                    p += (j > lineStart ? sc.chars[j].kern : 0.f) + sc.chars[j].advance;
                    if (!sc.chars[j].space) w = p;
                }
                sc.lines.push_back({lineStart, lastSpace, w});
                lineStart = lastSpace + 1;
                lastSpace = size_t(-1);
                pen = inkWidth = 0;
                i = lineStart - 1;  // re-run the word on the new line
                continue;
            }
            m.wordsFit = false;  // one word wider than the line: split it
            sc.lines.push_back({lineStart, i, inkWidth});
            lineStart = i;
            pen = inkWidth = 0;
            // Cancels the loop's increment so this character is measured again as the first of its
            // line, where it is accepted at any width.
            --i;
            continue;
        }
        pen = after;
        if (c.space) lastSpace = i;
        else inkWidth = pen;
    }
    // Text ending in '\n' gets an empty last line here, which counts towards the height; empty
    // text gets no line at all.
    if (!sc.chars.empty()) sc.lines.push_back({lineStart, sc.chars.size(), inkWidth});

    m.lines = int(sc.lines.size());
    for (const Line& l : sc.lines) m.width = std::max(m.width, l.width);
    if (m.lines > 0)
        m.height = (font.ascent() - font.descent()) * k + float(m.lines - 1) * font.lineHeight() * k * s.lineSpacing;
    return m;
}

}  // namespace

TextMetrics measureText(Font& font, std::string_view utf8, const TextSettings& s) {
    return breakLines(font, utf8, s, tScratch);
}

TextMetrics layoutText(Font& font, std::string_view utf8, const TextSettings& s, const UiRect& box, TextAnchor anchor,
                       std::vector<GlyphQuad>& out) {
    Scratch& sc = tScratch;
    TextMetrics m = breakLines(font, utf8, s, sc);
    if (m.lines == 0) return m;
    const float k = s.size / Font::kBakeSize;
    float top;
    switch (anchorRow(anchor)) {
        case 0:
            top = box.yMax();
            break;
        case 1:
            // Centres the block with y up: a box from 0 to 100 and a block 40 high give a top of
            // 70, so the block spans 30 to 70.
            top = box.y + (box.height + m.height) * 0.5f;
            break;
        default:
            top = box.y + m.height;
            break;
    }
    float baseline = top - font.ascent() * k;
    const float step = font.lineHeight() * k * s.lineSpacing;
    const int column = anchorColumn(anchor);
    for (const Line& l : sc.lines) {
        float pen = column == 0 ? box.x : column == 1 ? box.x + (box.width - l.width) * 0.5f : box.xMax() - l.width;
        for (size_t j = l.begin; j < l.end; ++j) {
            const Char& c = sc.chars[j];
            if (j > l.begin) pen += c.kern;
            // Newline entries have a null glyph, but line ranges leave them out, so the pointer is
            // set here.
            const Font::Glyph& g = *c.glyph;
            if (g.visible)
                out.push_back(
                    {pen + g.x0 * k, baseline + g.y0 * k, pen + g.x1 * k, baseline + g.y1 * k, g.u0, g.v0, g.u1, g.v1});
            pen += c.advance;
        }
        baseline -= step;
    }
    return m;
}

float bestFitSize(Font& font, std::string_view utf8, TextSettings s, const UiRect& box, bool wrap, int minSize,
                  int maxSize) {
    // Sizes come from content: held to what a text can be drawn at, so no sum below can overflow.
    minSize = std::clamp(minSize, 1, kMaxTextSize);
    // Clamped after minSize because std::clamp needs ordered bounds; a maximum below the minimum
    // is raised to it.
    maxSize = std::clamp(maxSize, minSize, kMaxTextSize);
    auto fits = [&](int size) {
        s.size = float(size);
        s.wrapWidth = wrap ? box.width : -1.f;
        TextMetrics m = measureText(font, utf8, s);
        // wordsFit is checked as well because a split word can meet both limits while still being
        // broken across lines.
        return m.wordsFit && m.width <= box.width + 1e-3f && m.height <= box.height + 1e-3f;
    };
    int lo = minSize, hi = maxSize;  // answer in [lo, hi]
    if (fits(hi)) return float(hi);
    // From here hi is a size that failed, and lo is one that fitted or the untested minimum. With
    // bounds 10 and 40 and text that fits up to 22, the steps try 25, 17, 21, 23 and 22, and
    // return 22.
    while (lo < hi - 1) {
        int mid = lo + (hi - lo) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid;
    }
    return float(lo);
}

}  // namespace nb
