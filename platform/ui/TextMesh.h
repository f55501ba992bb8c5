#pragma once
// Text in the 3D world (the number on a ball), drawn after the 3D pass with the main camera, tested
// against the scene's depth (without writing it), all TextMeshes of a font in one draw call.
//
// Orientation: the text lies in its transform's XY plane and reads correctly seen from the transform's
// +Z side (it runs along -X, up is +Y). So `label.transform().lookAt(camera)` turns it to face the
// camera, the same as setting its rotation to math::lookRotation(cameraPosition - labelPosition).
//
// Size: the font's pixel height becomes fontSize * characterSize / 10 world units (fontSize 10 and
// characterSize 1 give text one unit tall), times the transform's scale.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiMesh.h"

namespace nb {

class Outline;

class TextMesh : public Component {
    NB_COMPONENT(TextMesh)
public:
    std::string text;
    std::shared_ptr<Font> font;  // null: Font::defaultFont()
    float characterSize = 1.f;
    int fontSize = 10;
    Color color{1, 1, 1, 1};
    TextAnchor anchor = TextAnchor::MiddleCenter;  // which point of the text block sits at the origin
    TextAlignment alignment = TextAlignment::Center;
    float lineSpacing = 1.f;

    void setText(std::string_view s);
    void setNumber(long long n);

    // World units per font pixel.
    float unitScale() const { return characterSize * 0.1f; }
    // The text block around the origin, in font pixels (x as laid out, before the -X mirror).
    UiRect localBounds() const { return bounds_; }
    uint64_t layoutCount() const { return layouts_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    friend class Outline;
    // Re-lays out and re-transforms what changed; true if the world vertices changed.
    bool sync(bool withVertices);  // without: lay out only (nothing draws the vertices)
    Font* resolvedFont();
    struct LayoutKey {
        const Font* font;
        int fontSize;
        TextAnchor anchor;
        TextAlignment alignment;
        float lineSpacing;
        bool operator==(const LayoutKey&) const = default;
    };
    struct LookKey {
        Color color;
        Color outlineColor;
        float outlineWidth;
        float characterSize;
        uint32_t stamp;
        bool operator==(const LookKey&) const = default;
    };
    static constexpr size_t kReservedChars = 16;
    std::string laidText_;
    LayoutKey layoutKey_{};
    LookKey lookKey_{};
    bool synced_ = false;
    bool fontFailed_ = false;
    Font* font_ = nullptr;
    Outline* outline_ = nullptr;
    std::vector<GlyphQuad> quads_;
    std::vector<UiVertex> world_;
    UiRect bounds_{};
    uint64_t layouts_ = 0;
    int listIndex_ = -1;
};

}  // namespace nb
