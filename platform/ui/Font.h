#pragma once
// A TrueType font with a signed-distance-field glyph atlas.
//
// Why distance fields: one atlas serves every size (a 20 px score label, a 120 px "GAME OVER", the
// numbers on the balls seen from any distance) and the outline is one more threshold on the same
// sample, with no extra geometry. Glyphs are baked at kBakeSize pixels with a kSpread-pixel field
// around them, on first use, into a fixed kAtlasSize x kAtlasSize single-channel atlas (1 MiB). A glyph
// that no longer fits is drawn as the font's missing-glyph box and a warning is logged once.
// A glyph's place in the atlas (its quad and atlas coordinates) is settled on first use; its field is
// computed, and the atlas allocated, only when the atlas is first read: laying text out needs no field,
// so a run that draws nothing never computes one (they were most of a headless launch). Computed fields
// are kept on disk (written when the font is released, never in the frame that computed them) where a field cache
// folder is set (the game's data folder), one file per font keyed by the font's bytes, the field's parameters and the
// program; a launch that draws the same glyphs again copies them from there. A damaged or foreign file is ignored and
// written again.
//
// Sizes: a font "size" is the pixel height from the lowest descender to the highest ascender
// (stb_truetype's ScaleForPixelHeight), the way designers set label sizes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/GpuTexture.h"

namespace nb {

class Component;

class LoadContext;

class Font {
public:
    static constexpr float kBakeSize = 48.f;  // pixel height glyphs are baked at
    static constexpr int kSpread = 8;         // distance-field reach around each glyph, bake pixels
    static constexpr int kAtlasSize = 1024;
    static constexpr int kOnEdge = 128;  // field value on the outline of a glyph (of 255)

    struct Glyph {
        float advance = 0;                     // bake pixels
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen on the baseline, bake pixels, y up
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates; v0 is the quad's top
        int index = 0;                         // glyph index in the font
        bool visible = false;                  // false for spaces
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::string name;  // as content names it ("system:DejaVuSans", "fonts/score.ttf")

    // Content: "system:<FontName>" for an installed font, else a .ttf path under the content root.
    static std::shared_ptr<Font> loadAsset(std::string_view path, LoadContext& ctx);
    // The same from code; these throw ContentError with a message that names the font.
    static std::shared_ptr<Font> fromFile(const std::string& file, std::string name);
    static std::shared_ptr<Font> fromSystem(std::string_view fontName);
    static std::shared_ptr<Font> fromMemory(std::vector<unsigned char> ttf, std::string name);
    // DejaVuSans, loaded once; what a Text or TextMesh without a font uses. Throws if it is not installed.
    static std::shared_ptr<Font> defaultFont();
    // The font a label draws with: its own, else the default one. A missing default is logged once per
    // label (`failed` remembers it) and the label draws nothing.
    static Font* orDefault(const std::shared_ptr<Font>& own, bool& failed, const Component& label);
    static constexpr std::string_view kDefaultFontName = "system:DejaVuSans";

    // Where "system:" names are looked up (Debian's fonts-dejavu-core by default).
    static void setSystemFontDirectory(std::string dir);
    static const std::string& systemFontDirectory();
    // Empty when `fontName` is acceptable as a system font name, else why not.
    static std::string checkSystemFontName(std::string_view fontName);
    // Where computed glyph fields are kept across runs, and the program they belong to (empty folder: not
    // kept). For fonts loaded from now on.
    static void setFieldCache(std::string folder, std::string programKey);
    // The file this font's fields are kept in (empty if none).
    const std::string& fieldCacheFile() const { return cacheFile_; }
    // Writes the fields computed since the cache was last written (also done when the font goes).
    void flushFieldCache() const;
    // Glyph fields this font has computed (the rest came from the cache), for tests and diagnostics.
    size_t fieldsComputed() const { return fieldsComputed_; }

    // Metrics in bake pixels (multiply by size / kBakeSize).
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative: below the baseline
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // The glyph for a code point, baked on first use; a missing code point gives the missing-glyph box.
    const Glyph& glyph(char32_t codepoint);
    float kerning(const Glyph& left, const Glyph& right) const;  // bake pixels

    // The field value (0..1) at `outlinePixels` outside the glyph edge, for text drawn at `size` pixels.
    // Clamped to the field's reach.
    static float outlineThreshold(float outlinePixels, float size);
    static float edgeValue() { return kOnEdge / 255.f; }

    // The atlas: kAtlasSize^2 bytes, row 0 at v = 0. The version grows whenever glyphs are added.
    const unsigned char* atlasPixels() const;
    uint32_t atlasVersion() const { return atlasVersion_; }
    size_t glyphCount() const { return glyphs_.size(); }

    uigl::GpuTexture& gpuTexture() const { return gpu_; }  // owned by the UI's GL backend

private:
    Font();
    void init(std::vector<unsigned char> ttf, std::string name);  // throws ContentError
    int bake(int glyphIndex);
    void computePendingFields() const;
    void readFieldCache() const;
    void writeFieldCache() const;
    // The size of a glyph's field as the font makes it; false for a glyph the font lacks or that has none.
    bool fieldSize(int glyphIndex, int& w, int& h) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    struct PendingField {
        int glyphIndex, x, y;  // where in the atlas its field goes
        int w, h;              // its size
    };
    mutable std::vector<unsigned char> atlas_;         // empty until first read
    mutable std::vector<PendingField> pendingFields_;  // placed glyphs whose field is not computed yet
    // Reserved once at its full size and never grown: references handed out stay valid as glyphs are
    // added, and placing one in play does not allocate.
    std::vector<Glyph> glyphs_;
    int asciiSlot_[128];
    std::unordered_map<char32_t, int> otherSlots_;
    std::vector<int> slotOfGlyphIndex_;  // by the font's glyph index; -1: not placed yet
    int missingSlot_ = 0;
    int atlasFull(int glyphIndex);              // warns once; the glyph shows as the missing box
    static constexpr size_t kMaxGlyphs = 1024;  // more than the atlas holds of visible ones
    float scale_ = 1;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    uint32_t atlasVersion_ = 1;
    bool warnedFull_ = false;
    mutable uigl::GpuTexture gpu_;
    std::string cacheFile_;
    std::string cacheKey_;  // the first line of the cache file: format, program, font bytes, field parameters
    struct CachedField {
        int w = 0, h = 0;
        std::vector<unsigned char> pixels;
    };
    mutable std::unordered_map<int, CachedField> cached_;  // by glyph index
    mutable bool cacheRead_ = false;
    mutable size_t fieldsComputed_ = 0;
    mutable bool cacheDirty_ = false;  // fields computed that the file does not hold yet
};

}  // namespace nb
