/*
 * Keeps a world-space text's glyph quads and transformed vertices up to date with its public
 * fields. Since those fields can be written directly, sync compares them with copies from the last
 * run instead of relying on setters. It works in two stages: a changed text or layout key rebuilds
 * the quads in font pixels, and a changed colour, outline, scale or transform rebuilds only the
 * vertices. Enabling and disabling add the object to and remove it from the UI system.
 */
#include "platform/ui/TextMesh.h"

#include <charconv>

#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiInternal.h"

namespace nb {

NB_DEFINE_COMPONENT(TextMesh)

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
    t.field("text", &TextMesh::text)
        .field("font", &TextMesh::font)
        .field("characterSize", &TextMesh::characterSize)
        .field("fontSize", &TextMesh::fontSize)
        .field("color", &TextMesh::color)
        .field("anchor", &TextMesh::anchor)
        .field("alignment", &TextMesh::alignment)
        .field("lineSpacing", &TextMesh::lineSpacing);
}

void TextMesh::setText(std::string_view s) {
    if (text != s) text.assign(s.data(), s.size());
}

// Formats on the stack. The longest value, the minimum of a 64-bit integer, takes 20 characters,
// and to_chars writes no terminator, so the length comes from the returned pointer.
void TextMesh::setNumber(long long n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    setText(std::string_view(buf, size_t(r.ptr - buf)));
}

Font* TextMesh::resolvedFont() { return Font::orDefault(font, fontFailed_, *this); }

bool TextMesh::sync(bool withVertices) {
    Font* f = resolvedFont();
    const LayoutKey k{f, fontSize, anchor, alignment, lineSpacing};
    const bool relayout = !synced_ || !(k == layoutKey_) || laidText_ != text;
    if (relayout) {
        layoutKey_ = k;
        // A number on a ball gains digits in play: from the first layout (at load; templates are never laid
        // out) there is room to lay a short one out again in place, without the heap.
        if (quads_.capacity() < kReservedChars) {
            laidText_.reserve(kReservedChars);
            quads_.reserve(kReservedChars);
        }
        laidText_ = text;
        font_ = f;
        quads_.clear();
        bounds_ = {};
        if (f) {
            TextSettings ts;
            ts.size = float(std::max(fontSize, 0));
            ts.lineSpacing = lineSpacing;
            const TextMetrics m = measureText(*f, text, ts);
            UiRect box{0, 0, m.width, m.height};
            const int col = anchorColumn(anchor), row = anchorRow(anchor);
            // Moves the box so that the anchor point lands on the origin: a centred 40 by 10 block
            // gets x -20 and y -5.
            box.x = col == 0 ? 0.f : col == 1 ? -m.width * 0.5f : -m.width;
            box.y = row == 0 ? -m.height : row == 1 ? -m.height * 0.5f : 0.f;
            // The block fits the box exactly; only the line alignment matters.
            layoutText(*f, text, ts, box, TextAnchor(int(alignment)), quads_);
            bounds_ = box;
        }
        ++layouts_;
    }
    // The transform's change stamp stands in for its matrix, so a moved object is noticed without
    // comparing matrices.
    LookKey l{color, {0, 0, 0, 0}, 0.f, characterSize, transform().changeStamp()};
    if (outline_) l.outlineColor = outlineFor(outline_->effectColor, color), l.outlineWidth = outline_->width();
    if (!relayout && synced_ && l == lookKey_) return false;
    lookKey_ = l;
    synced_ = true;
    world_.clear();
    if (withVertices && font_ && !quads_.empty()) {
        // Without an outline the threshold equals the glyph edge, which the UI shader takes as
        // plain fill.
        const float threshold =
            l.outlineWidth > 0 ? Font::outlineThreshold(l.outlineWidth, float(fontSize)) : Font::edgeValue();
        const Mat4& m = transform().localToWorld();
        // Mirrored in x: the text reads correctly from the transform's +Z side.
        appendGlyphVertices(world_, quads_, color, l.outlineColor, threshold, &m, unitScale(), true);
    }
    return true;
}

void TextMesh::onEnable() {
    Outline* o = gameObject().getComponent<Outline>();
    // The outline is looked up here and not on each sync, so the pointer must be kept current by
    // other means while the text stays enabled.
    outline_ = o && o->isLive() ? o : nullptr;
    if (UiSystem* ui = uiinternal::uiOf(*this)) ui->registerTextMesh(*this);
}

void TextMesh::onDisable() {
    if (UiSystem* ui = uiinternal::uiOf(*this)) ui->unregisterTextMesh(*this);
}

}  // namespace nb
