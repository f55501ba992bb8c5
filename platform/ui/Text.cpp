/*
 * Keeps a label's glyph quads and its look cached and turns them into mesh vertices on request.
 * sync compares the current fields with two keys: a layout key, whose change rebuilds the quads
 * through layoutText, and a look key of colours and outline width, whose change needs new vertices
 * only. emit then draws from the cached quads, font and look, so it relies on an earlier sync. An
 * Outline and its neighbouring text are linked by a raw pointer, set and cleared as they are
 * enabled and disabled.
 */
#include "platform/ui/Text.h"

#include <charconv>

#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiMesh.h"

namespace nb {

NB_DEFINE_COMPONENT(Text)
NB_DEFINE_COMPONENT(Outline)

void Text::reflect(TypeBuilder<Text>& t) {
    t.base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("bestFit", &Text::bestFit)
        .field("minSize", &Text::minSize)
        .field("maxSize", &Text::maxSize)
        .field("lineSpacing", &Text::lineSpacing);
}

void Outline::reflect(TypeBuilder<Outline>& t) {
    t.field("effectColor", &Outline::effectColor).field("effectDistance", &Outline::effectDistance);
}

void Text::setText(std::string_view s) {
    if (text != s) text.assign(s.data(), s.size());
}

void Text::setNumber(long long n) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the buffer suffices.
    // to_chars writes no terminator, hence the length taken from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    setText(std::string_view(buf, size_t(r.ptr - buf)));
}

void Text::onEnable() {
    // Covers an Outline that was enabled before this text; one enabled later sets the pointer
    // itself in Outline::onEnable.
    Outline* o = gameObject().getComponent<Outline>();
    outline_ = o && o->isLive() ? o : nullptr;
    Graphic::onEnable();
}

Font* Text::resolvedFont() { return Font::orDefault(font, fontFailed_, *this); }

bool Text::sync(const UiRect& rect) {
    Font* f = resolvedFont();
    const LayoutKey k{rect, f, fontSize, alignment, horizontalOverflow, bestFit, minSize, maxSize, lineSpacing};
    // The text is compared apart from the key, so building a key each time copies no string.
    const bool relayout = !synced_ || !(k == layoutKey_) || laidText_ != text;
    if (relayout) {
        layoutKey_ = k;
        // Labels change in play (a score): from the first layout (at load; templates are never laid
        // out) there is room to lay a short one out again in place, without the heap.
        reserveLayout();
        laidText_ = text;
        laidFont_ = f;
        // layoutText appends, so old quads must go first. With no font both stay empty and emit
        // draws nothing.
        quads_.clear();
        metrics_ = {};
        if (f) {
            const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
            TextSettings ts;
            ts.lineSpacing = lineSpacing;
            ts.size = bestFit ? bestFitSize(*f, text, ts, rect, wrap, minSize, maxSize) : float(std::max(fontSize, 0));
            // A negative width means no wrapping to the layout, so a wrapping label in a negative
            // rectangle is held to 0.
            ts.wrapWidth = wrap ? std::max(rect.width, 0.f) : -1.f;
            renderedSize_ = ts.size;
            metrics_ = layoutText(*f, text, ts, rect, alignment, quads_);
        }
        ++layouts_;
    }
    // Without an outline these fields stay zero, so removing one changes the key and a change of
    // colour alone keeps the quads.
    LookKey l{drawColor(), {0, 0, 0, 0}, 0.f};
    if (outline_) l.outlineColor = outlineFor(outline_->effectColor, l.color), l.outlineWidth = outline_->width();
    const bool look = !synced_ || !(l == lookKey_);
    lookKey_ = l;
    synced_ = true;
    return relayout || look;
}

void Text::emit(UiMeshBuilder& out) {
    if (!laidFont_ || quads_.empty()) return;
    // Uses the size actually laid out, since bestFit can make it differ from fontSize. Without an
    // outline the threshold is the glyph's own edge.
    const float threshold =
        lookKey_.outlineWidth > 0 ? Font::outlineThreshold(lookKey_.outlineWidth, renderedSize_) : Font::edgeValue();
    out.glyphs(laidFont_, quads_, lookKey_.color, lookKey_.outlineColor, threshold);
}

Color outlineFor(Color outline, Color text) {
    // A fading text takes its outline with it: no dark ghost stays behind the last letters.
    outline.a *= text.a;
    return outline;
}

void Outline::onEnable() {
    if (auto* t = gameObject().getComponent<Text>()) t->outline_ = this;
    if (auto* m = gameObject().getComponent<TextMesh>()) m->outline_ = this;
    uiinternal::notifyChanged(*this);
}

void Outline::onDisable() {
    // Cleared only if it still points here, so disabling one Outline does not drop another that
    // has since taken its place.
    if (auto* t = gameObject().getComponent<Text>(); t && t->outline_ == this) t->outline_ = nullptr;
    if (auto* m = gameObject().getComponent<TextMesh>(); m && m->outline_ == this) m->outline_ = nullptr;
    uiinternal::notifyChanged(*this);
}

}  // namespace nb
