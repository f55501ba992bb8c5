/*
 * Turns a TrueType or OpenType font into glyph metrics and one atlas of signed distance fields.
 * The loaders all end in init(), which parses the font and bakes the missing-glyph box; glyph()
 * then maps a code point to a slot, and bake() measures a new glyph and reserves its place in the
 * atlas. The pixels come later: atlasPixels() fills the waiting places, from the cache file where
 * it can and from stb_truetype otherwise. Newly computed fields go back to the cache file in
 * flushFieldCache() or when the font is destroyed. The cache setting is read in init(), so it has
 * to be set before a font is loaded.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "platform/content/CheckedContent.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/services/Log.h"
#include "platform/services/RegularFile.h"

namespace nb {

// stb keeps pointers into these buffers: info into ttf, packer into nodes. Neither vector may be
// resized or replaced once init() has handed it over.
struct Font::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    stbrp_context packer{};
    std::vector<stbrp_node> nodes;
};

namespace {

struct FieldCacheSetting {
    std::filesystem::path folder;
    std::string programKey;
};
// A function-local static is built on first use, so a font loaded during static initialisation
// still finds it ready.
FieldCacheSetting& fieldCacheSetting() {
    static FieldCacheSetting s;
    return s;
}

std::string& systemDir() {
    static std::string dir = "/usr/share/fonts/truetype/dejavu";  // Debian: fonts-dejavu-core
    return dir;
}

bool looksLikeFont(const std::vector<unsigned char>& d) {
    // The length test comes first so that the four-byte tag comparisons below stay inside the
    // data.
    if (d.size() < 12) return false;
    const unsigned char* p = d.data();
    return (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) || std::memcmp(p, "true", 4) == 0 ||
           std::memcmp(p, "OTTO", 4) == 0 || std::memcmp(p, "ttcf", 4) == 0;
}

std::vector<unsigned char> readFile(const std::filesystem::path& file, const std::string& name) {
    // Reads at most 64 MiB. The error gives the file's name without its folder.
    const FileRead read = readRegularFile(file, 64u << 20);
    if (!read) throw ContentError("font \"" + name + "\": cannot read " + file.filename().string() + ": " + read.error);
    return {read.text.begin(), read.text.end()};
}

}  // namespace

// -1 means not looked up yet. 0 would not do as the marker, since it is a real slot: the first one
// baked.
Font::Font() : impl_(std::make_unique<Impl>()) { std::fill(std::begin(asciiSlot_), std::end(asciiSlot_), -1); }

Font::~Font() {
    // Has to run while the cached fields and the parsed font still exist, hence in the
    // destructor's body.
    flushFieldCache();
    uigl::releaseTexture(gpu_);
}

void Font::flushFieldCache() const {
    if (!cacheDirty_) return;
    // Cleared before the write, so a failed write is not repeated at each flush; the next newly
    // computed field sets it again.
    cacheDirty_ = false;
    writeFieldCache();
}

void Font::init(std::vector<unsigned char> ttf, std::string n) {
    // Set first because the errors below quote it.
    name = std::move(n);
    if (!looksLikeFont(ttf)) throw ContentError("font \"" + name + "\" is not a TrueType or OpenType font file");
    // The bytes move to their final home before stbtt_InitFont sees them, as info goes on pointing
    // at them.
    impl_->ttf = std::move(ttf);
    // Index 0 picks the first font when the file is a collection.
    const int offset = stbtt_GetFontOffsetForIndex(impl_->ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, impl_->ttf.data(), offset))
        throw ContentError("font \"" + name + "\" could not be read (damaged or unsupported font file)");
    // Font units to pixels at the bake size. All metrics kept here are in those pixels, so drawing
    // at another size scales them by size / kBakeSize.
    scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    ascent_ = asc * scale_;
    descent_ = desc * scale_;
    lineGap_ = gap * scale_;
    if (const FieldCacheSetting& c = fieldCacheSetting(); !c.folder.empty()) {
        // The hash of the font's bytes names the cache file, so a changed font gets a file of its
        // own. The key line adds the bake settings and the program key; changing one of them makes
        // the old file read as no cache.
        const uint64_t h = CheckedContent::hashBytes(
            std::string_view(reinterpret_cast<const char*>(impl_->ttf.data()), impl_->ttf.size()));
        // Sixteen hex digits for 64 bits, plus the terminator.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        cacheFile_ = (c.folder / (std::string("glyphs-") + hex)).string();
        cacheKey_ = "numberball glyph fields 1 " + std::to_string(kBakeSize) + " " + std::to_string(kSpread) + " " +
                    std::to_string(kOnEdge) + " " + hex + " " + c.programKey;
    }
    // One node per column of the atlas: with fewer, stb_rect_pack may run out of nodes or round
    // widths up.
    impl_->nodes.resize(kAtlasSize);
    stbrp_init_target(&impl_->packer, kAtlasSize, kAtlasSize, impl_->nodes.data(), int(impl_->nodes.size()));
    // A text first shown in play (a floating "CLEAR!") places its glyphs then, without the heap.
    slotOfGlyphIndex_.assign(size_t(std::max(impl_->info.numGlyphs, 1)), -1);
    // bake() stops at kMaxGlyphs, so this vector does not grow past its reserve and the references
    // glyph() hands out stay valid while further glyphs are added. kerning() relies on that, as it
    // takes two of them.
    glyphs_.reserve(kMaxGlyphs);
    pendingFields_.reserve(kMaxGlyphs);
    missingSlot_ = bake(0);  // the missing-glyph box, the fallback for everything else
}

std::shared_ptr<Font> Font::fromMemory(std::vector<unsigned char> ttf, std::string n) {
    std::shared_ptr<Font> f(new Font());
    f->init(std::move(ttf), std::move(n));
    return f;
}

std::shared_ptr<Font> Font::fromFile(const std::string& fileName, std::string n) {
    const std::filesystem::path file(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw ContentError("font \"" + n + "\": no such file " + file.filename().string());
    auto bytes = readFile(file, n);
    return fromMemory(std::move(bytes), std::move(n));
}

// Returns the reason a name is refused, or an empty string when it is fine. Dots are allowed
// singly, as in "Name.v2", which is why ".." needs its own test.
std::string Font::checkSystemFontName(std::string_view fontName) {
    const std::string quoted = "\"" + std::string(fontName) + "\"";
    if (fontName.empty()) return "a system font needs a name, like \"system:DejaVuSans\"";
    if (fontName.find('/') != std::string_view::npos || fontName.find('\\') != std::string_view::npos ||
        fontName.find("..") != std::string_view::npos)
        return "system font name " + quoted + " must be a font name such as \"DejaVuSans-Bold\", not a path";
    if (fontName.size() > 64) return "system font name " + quoted + " is too long";
    for (char c : fontName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return "system font name " + quoted + " may only hold letters, digits, '-', '_' and '.'";
    return {};
}

std::shared_ptr<Font> Font::fromSystem(std::string_view fontName) {
    if (std::string why = checkSystemFontName(fontName); !why.empty()) throw ContentError(why);
    std::filesystem::path file = std::filesystem::path(systemDir()) / (std::string(fontName) + ".ttf");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw ContentError("system font \"" + std::string(fontName) + "\" is not installed (looked for " +
                           file.string() + ")");
    return fromMemory(readFile(file, std::string(fontName)), "system:" + std::string(fontName));
}

std::shared_ptr<Font> Font::loadAsset(std::string_view path, LoadContext& ctx) {
    constexpr std::string_view kSystem = "system:";
    try {
        // System fonts are found by name in the system font folder, so they skip resolvePath(),
        // which other paths go through.
        if (path.starts_with(kSystem)) {
            std::string_view fontName = path.substr(kSystem.size());
            if (std::string why = checkSystemFontName(fontName); !why.empty()) ctx.fail(why);
            return fromSystem(fontName);
        }
        std::filesystem::path file = ctx.resolvePath(path);
        return fromFile(file, std::string(path));
    } catch (const ContentError& e) {
        // Hands a loading error to the context, so that it is reported as a failure of the asset
        // being loaded.
        ctx.fail(e.what());
    }
    return nullptr;  // not reached: fail() throws
}

std::shared_ptr<Font> Font::defaultFont() {
    // substr(7) drops the "system:" prefix. If loading throws, the static stays unset and the next
    // call tries again; orDefault() uses its flag to avoid that repeat.
    static std::shared_ptr<Font> font = fromSystem(kDefaultFontName.substr(7));
    return font;
}

void Font::setSystemFontDirectory(std::string dir) { systemDir() = std::move(dir); }
// Affects fonts loaded afterwards; one that already exists keeps the file and key it worked out in
// init().
void Font::setFieldCache(std::string folder, std::string programKey) {
    fieldCacheSetting() = {std::move(folder), std::move(programKey)};
}
const std::string& Font::systemFontDirectory() { return systemDir(); }

// Returns the glyph's slot, making it on first use. This sets metrics and reserves atlas space but
// draws nothing, so the costly field waits until the atlas is asked for. Indices the font does not
// have give the missing-glyph slot.
int Font::bake(int glyphIndex) {
    if (glyphIndex < 0 || size_t(glyphIndex) >= slotOfGlyphIndex_.size()) return missingSlot_;
    if (const int slot = slotOfGlyphIndex_[size_t(glyphIndex)]; slot >= 0) return slot;
    if (glyphs_.size() == kMaxGlyphs) return atlasFull(glyphIndex);
    Glyph g;
    g.index = glyphIndex;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyphIndex, &adv, &lsb);
    g.advance = adv * scale_;
    // The field's box, as stbtt_GetGlyphSDF will make it: the glyph's pixel box grown by the spread.
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, glyphIndex, scale_, scale_, 0.f, 0.f, &ix0, &iy0, &ix1, &iy1);
    if (ix0 != ix1 && iy0 != iy1) {  // else a space: no field
        // stb's box has y pointing down, the glyph's quad has y pointing up, so the signs flip and
        // top and bottom swap. With a spread of 8, a box from (1, -20) to (11, 0) gives xoff -7,
        // yoff -28, w 26 and h 36, hence x0 -7, x1 19, y1 28 and y0 -8.
        const int xoff = ix0 - kSpread, yoff = iy0 - kSpread;
        const int w = ix1 - ix0 + 2 * kSpread, h = iy1 - iy0 + 2 * kSpread;
        stbrp_rect r{};
        r.w = w + 1;  // a one-pixel gutter keeps neighbours out of the filter
        r.h = h + 1;
        if (stbrp_pack_rects(&impl_->packer, &r, 1) && r.was_packed) {
            // Queued without the gutter: w and h are the field's own size, which fieldSize() must
            // work out the same way.
            pendingFields_.push_back({glyphIndex, r.x, r.y, w, h});
            const float inv = 1.f / kAtlasSize;
            g.x0 = float(xoff);
            g.x1 = float(xoff + w);
            g.y1 = float(-yoff);
            g.y0 = float(-(yoff + h));
            g.u0 = r.x * inv;
            g.u1 = (r.x + w) * inv;
            g.v0 = r.y * inv;
            g.v1 = (r.y + h) * inv;
            g.visible = true;
            // Goes up when the place is reserved, before its pixels exist; atlasPixels() fills
            // them in when it is next called.
            ++atlasVersion_;
        } else {
            // The slot has not been added yet, so nothing needs undoing. A smaller glyph may still
            // find room later, as each new index tries the packer itself.
            return atlasFull(glyphIndex);
        }
    }
    int slot = int(glyphs_.size());
    glyphs_.push_back(g);
    slotOfGlyphIndex_[size_t(glyphIndex)] = slot;
    return slot;
}

int Font::atlasFull(int glyphIndex) {
    if (!warnedFull_) {
        warnedFull_ = true;
        if (Engine* e = Engine::currentOrNull())
            e->log().warn("font \"" + name + "\": glyph atlas is full; further new glyphs show as boxes");
    }
    // Remembered like a baked glyph, so later requests return at once instead of trying to pack it
    // again.
    slotOfGlyphIndex_[size_t(glyphIndex)] = missingSlot_;
    return missingSlot_;
}

void Font::computePendingFields() const {
    if (atlas_.empty()) atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
    // Must come before the loop: the loop takes fields from cached_, and the reader draws its
    // sample from the glyphs still pending.
    if (!cacheFile_.empty() && !cacheRead_) readFieldCache();
    bool computed = false;
    for (const PendingField& p : pendingFields_) {
        auto put = [&](const unsigned char* field, int w, int h) {
            // Never past the glyph's place in the atlas, whatever a field claims.
            w = std::min(w, p.w);
            h = std::min(h, p.h);
            for (int row = 0; row < h; ++row)
                std::memcpy(&atlas_[size_t(p.y + row) * kAtlasSize + size_t(p.x)], field + size_t(row) * size_t(w),
                            size_t(w));
        };
        if (auto it = cached_.find(p.glyphIndex); it != cached_.end()) {
            put(it->second.pixels.data(), it->second.w, it->second.h);
            continue;
        }
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // The value is kOnEdge on the outline and falls by kOnEdge / kSpread per pixel outwards,
        // reaching 0 at the edge of the spread. With 128 and 8 that is 16 per pixel, so a point 3
        // pixels outside holds 80.
        unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, scale_, p.glyphIndex, kSpread, kOnEdge,
                                               float(kOnEdge) / kSpread, &w, &h, &xoff, &yoff);
        ++fieldsComputed_;
        // Without a field the glyph's place keeps the zeros the atlas was filled with, and the
        // glyph shows as empty.
        if (!sdf) continue;
        put(sdf, w, h);
        if (!cacheFile_.empty() && w > 0 && h > 0) {
            // Joins the fields read from the file, so the next write holds the old ones and the
            // new ones together.
            cached_[p.glyphIndex] = {w, h, std::vector<unsigned char>(sdf, sdf + size_t(w) * size_t(h))};
            computed = true;
        }
        stbtt_FreeSDF(sdf, nullptr);
    }
    // clear() keeps the capacity reserved in init(), so queueing glyphs later needs no heap.
    pendingFields_.clear();
    // Written when the font goes (or on flushFieldCache), not here: a glyph first seen mid-level must
    // not cost a file write in that frame.
    if (computed) cacheDirty_ = true;
}

// The cache file: the key line, then per glyph its index, width and height (int32 each) and its field,
// then a hash of everything after the key line. Anything else reads as no cache. The hash only tells a
// torn or damaged file; a file with a right hash can still be wrong (written by hand, or by another
// build under the same key), so what it holds is checked against the font: every glyph is one the font
// has, with the field size the font gives it, and a field whose border is not empty space is no field.
// One of the glyphs used is computed again and compared: a file that disagrees is dropped whole.
void Font::readFieldCache() const {
    // Set before the first possible return, so a missing or refused file is not read again each
    // time a glyph is added.
    cacheRead_ = true;
    const FileRead read = readRegularFile(cacheFile_, 16u << 20);
    if (!read) return;
    std::string_view text = read.text;
    const size_t nl = text.find('\n');
    // The 8 is the trailing hash. This size test also keeps the subtraction on the next line from
    // wrapping below zero.
    if (nl == std::string_view::npos || text.substr(0, nl) != cacheKey_ || text.size() < nl + 1 + 8) return;
    std::string_view body = text.substr(nl + 1, text.size() - nl - 1 - 8);
    uint64_t sum = 0;
    std::memcpy(&sum, text.data() + text.size() - 8, 8);
    if (sum != CheckedContent::hashBytes(body)) return;
    // Collected apart and moved into cached_ at the very end, so each early return leaves the
    // cache empty rather than half filled.
    std::unordered_map<int, CachedField> fields;
    while (!body.empty()) {
        int32_t head[3];
        if (body.size() < sizeof head) return;
        std::memcpy(head, body.data(), sizeof head);
        body.remove_prefix(sizeof head);
        int w = 0, h = 0;
        // fieldSize() bounds the index and the size before they are used to work out n. A glyph
        // listed twice also refuses the file.
        if (!fieldSize(head[0], w, h) || head[1] != w || head[2] != h || fields.count(head[0]) ||
            fields.size() >= kMaxGlyphs)
            return;
        const size_t n = size_t(w) * size_t(h);
        if (body.size() < n) return;
        const auto* px = reinterpret_cast<const unsigned char*>(body.data());
        // Values from kOnEdge up lie on or inside the outline. The border is kSpread pixels away
        // from the glyph's box, so a real field stays below that there.
        for (int x = 0; x < w; ++x)
            if (px[x] >= kOnEdge || px[size_t(h - 1) * size_t(w) + size_t(x)] >= kOnEdge) return;
        for (int y = 0; y < h; ++y)
            if (px[size_t(y) * size_t(w)] >= kOnEdge || px[size_t(y) * size_t(w) + size_t(w - 1)] >= kOnEdge) return;
        fields[head[0]] = {w, h, std::vector<unsigned char>(px, px + n)};
        body.remove_prefix(n);
    }
    // The sample: one of the glyphs waiting for their field, a different one from launch to launch.
    std::vector<int> candidates;
    for (const PendingField& p : pendingFields_)
        if (fields.count(p.glyphIndex)) candidates.push_back(p.glyphIndex);
    if (!candidates.empty()) {
        const int index = candidates[size_t(std::random_device{}()) % candidates.size()];
        const CachedField& f = fields[index];
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, scale_, index, kSpread, kOnEdge, float(kOnEdge) / kSpread,
                                               &w, &h, &xoff, &yoff);
        ++fieldsComputed_;
        // The sizes are compared first, so that memcmp reads equally long buffers.
        const bool same = sdf && w == f.w && h == f.h && std::memcmp(sdf, f.pixels.data(), f.pixels.size()) == 0;
        if (sdf) stbtt_FreeSDF(sdf, nullptr);
        if (!same) {
            if (Engine* e = Engine::currentOrNull())
                e->log().warn("font \"" + name + "\": the glyph cache " +
                              std::filesystem::path(cacheFile_).filename().string() +
                              " does not match the font; its fields are computed again");
            // cached_ is still empty here, so the caller goes on to compute each waiting field
            // afresh.
            cacheDirty_ = true;  // rewritten from what this launch computes
            return;
        }
    }
    cached_ = std::move(fields);
}

// Gives the size the field of this glyph must have, by the same sum as bake(). If one changes, the
// other has to follow, or good cache files are refused.
bool Font::fieldSize(int glyphIndex, int& w, int& h) const {
    if (glyphIndex < 0 || glyphIndex >= impl_->info.numGlyphs) return false;
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, glyphIndex, scale_, scale_, 0.f, 0.f, &ix0, &iy0, &ix1, &iy1);
    if (ix0 == ix1 || iy0 == iy1) return false;  // a space has no field
    w = ix1 - ix0 + 2 * kSpread;
    h = iy1 - iy0 + 2 * kSpread;
    // No field larger than the atlas could have been placed, so such a size is refused as well.
    return w > 0 && h > 0 && w <= kAtlasSize && h <= kAtlasSize;
}

void Font::writeFieldCache() const {
    std::vector<int> order;  // by glyph index: the same fields make the same file
    order.reserve(cached_.size());
    for (const auto& entry : cached_) order.push_back(entry.first);
    std::sort(order.begin(), order.end());
    std::string file = cacheKey_ + '\n';
    for (int index : order) {
        const CachedField& f = cached_.at(index);
        const int32_t head[3] = {index, f.w, f.h};
        file.append(reinterpret_cast<const char*>(head), sizeof head);
        file.append(reinterpret_cast<const char*>(f.pixels.data()), f.pixels.size());
    }
    // Skips the key line and its newline, the same span the reader hashes.
    const uint64_t sum = CheckedContent::hashBytes(std::string_view(file).substr(cacheKey_.size() + 1));
    // Raw bytes in the machine's own order, like the glyph heads: the file is meant for the
    // machine that wrote it.
    file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(cacheFile_).parent_path(), ec))
        return;  // the folder went: keep nothing
    // The settings store's safe write: never through a planted link, and renamed whole over the old file,
    // so a reader sees the old cache or the new one, never a mix. Only a cache: a failure is said once
    // and the next launch computes the fields again.
    if (std::string err = replaceFileDurably(cacheFile_, file); !err.empty())
        if (Engine* e = Engine::currentOrNull()) e->log().warn("font \"" + name + "\": glyph cache not kept: " + err);
}

const unsigned char* Font::atlasPixels() const {
    // Fields are computed here, on demand, so the call can be slow after new glyphs were baked.
    // The buffer is allocated once; later calls change its contents in place.
    if (atlas_.empty() || !pendingFields_.empty()) computePendingFields();
    return atlas_.data();
}

const Font::Glyph& Font::glyph(char32_t cp) {
    // ASCII goes through a plain array, the rest through a map. Either way the answer is
    // remembered, including the missing box for characters the font lacks (glyph index 0), so the
    // font's own table is searched once per character.
    if (cp < 128) {
        int& s = asciiSlot_[cp];
        if (s < 0) {
            int gi = stbtt_FindGlyphIndex(&impl_->info, int(cp));
            s = gi ? bake(gi) : missingSlot_;
        }
        return glyphs_[size_t(s)];
    }
    auto it = otherSlots_.find(cp);
    if (it == otherSlots_.end()) {
        int gi = stbtt_FindGlyphIndex(&impl_->info, int(cp));
        it = otherSlots_.emplace(cp, gi ? bake(gi) : missingSlot_).first;
    }
    return glyphs_[size_t(it->second)];
}

float Font::kerning(const Glyph& left, const Glyph& right) const {
    // In bake-size pixels, like the advance. A character shown as the missing box is kerned as
    // glyph 0.
    return stbtt_GetGlyphKernAdvance(&impl_->info, left.index, right.index) * scale_;
}

float Font::outlineThreshold(float outlinePixels, float size) {
    // With no outline the threshold is the glyph's own edge.
    if (size <= 0 || outlinePixels <= 0) return edgeValue();
    // Converts the outline from screen pixels to atlas pixels, then to a field value. With a bake
    // size of 48, spread 8 and edge 128, a 2-pixel outline on size 24 text is 4 atlas pixels, so
    // the threshold is (128 - 4 * 16) / 255, about 0.25.
    const float bakeDistance = outlinePixels * kBakeSize / size;
    const float v = (kOnEdge - bakeDistance * (float(kOnEdge) / kSpread)) / 255.f;
    // An outline wider than the spread would give zero or less; the floor keeps the threshold
    // above the 0 that empty atlas space holds.
    return std::clamp(v, 4.f / 255.f, edgeValue());
}

// Picks the component's own font, else the shared default. `failed` belongs to the caller and
// makes a missing default be tried and logged once rather than on each call. The result may be
// null, and the pointer does not own the font.
Font* Font::orDefault(const std::shared_ptr<Font>& own, bool& failed, const Component& label) {
    if (own) return own.get();
    if (failed) return nullptr;
    try {
        return defaultFont().get();
    } catch (const std::exception& e) {
        failed = true;
        label.gameObject().engine().log().error(label.typeInfo().name + " on \"" + label.gameObject().name +
                                                "\" has no font: " + e.what());
        return nullptr;
    }
}

}  // namespace nb
