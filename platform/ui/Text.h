#pragma once
// A UI label. Laid out again only when something it depends on changes (its text, font, size,
// alignment, spacing, rectangle); assigning the same text costs a comparison. An Outline beside it
// draws an outline from the font's distance field.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace nb {

class Outline;

class Text : public Graphic {
    NB_COMPONENT(Text)
public:
    Text() { raycastTarget = false; }

    std::string text;            // UTF-8
    std::shared_ptr<Font> font;  // null: Font::defaultFont()
    int fontSize = 14;           // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    bool bestFit = false;  // shrink (or grow) to the largest size in [minSize, maxSize] that fits
    int minSize = 10;
    int maxSize = 40;
    float lineSpacing = 1.f;

    // Assigns only if different (no allocation when it fits the current capacity).
    void setText(std::string_view s);
    // Room to lay out a text of up to `chars` characters in place; for a label first shown in play.
    void reserveLayout(size_t chars = kReservedChars) {
        laidText_.reserve(chars);
        quads_.reserve(chars);
    }
    // The font it draws with: its own, else the default (null when that cannot be loaded).
    Font* resolvedFont();
    // Writes the number without building a temporary string.
    void setNumber(long long n);

    // After the last layout: the size used (differs from fontSize with bestFit) and the block's extent.
    float renderedSize() const { return renderedSize_; }
    const TextMetrics& metrics() const { return metrics_; }
    const std::vector<GlyphQuad>& quads() const { return quads_; }
    uint64_t layoutCount() const { return layouts_; }

    void onEnable() override;

protected:
    bool sync(const UiRect& rect) override;
    void emit(UiMeshBuilder& out) override;

private:
    friend class UiSystem;
    friend class Outline;
    struct LayoutKey {
        UiRect rect;
        const Font* font;
        int fontSize;
        TextAnchor alignment;
        HorizontalWrapMode overflow;
        bool bestFit;
        int minSize, maxSize;
        float lineSpacing;
        bool operator==(const LayoutKey&) const = default;
    };
    struct LookKey {
        Color color;
        Color outlineColor;
        float outlineWidth;
        bool operator==(const LookKey&) const = default;
    };
    Outline* outline_ = nullptr;  // the object's live Outline
    Font* laidFont_ = nullptr;
    static constexpr size_t kReservedChars = 32;
    std::string laidText_;
    LayoutKey layoutKey_{};
    LookKey lookKey_{};
    bool synced_ = false;
    bool fontFailed_ = false;
    std::vector<GlyphQuad> quads_;
    TextMetrics metrics_{};
    float renderedSize_ = 0;
    uint64_t layouts_ = 0;
};

// Draws an outline around the Text (or TextMesh) beside it. The outline's width is the larger of the
// distance's two components, in the text's units; it is limited by the field's reach
// (Font::kSpread bake pixels, e.g. 8 px for 48 px text, 4 px for 24 px text).
class Outline : public Component {
    NB_COMPONENT(Outline)
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1.f, -1.f};
    float width() const { return std::max(std::abs(effectDistance.x), std::abs(effectDistance.y)); }

    void onEnable() override;
    void onDisable() override;
};

// The colour an outline is drawn in around text of colour `text`: its own, at the text's opacity.
Color outlineFor(Color outline, Color text);

}  // namespace nb
