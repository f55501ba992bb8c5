#pragma once
// A sprite or, without one, a plain coloured rectangle. Filled images show a part of it: a progress bar
// is a horizontal fill from the left with fillAmount 0..1.

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace nb {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };
enum class FillOrigin { Left, Right, Bottom, Top };  // Left/Right for horizontal fills, Bottom/Top for vertical

// The interface image (content calls it "Image"); the renderer's pixel buffer is PixelImage.
class UiImage : public Graphic {
    NB_COMPONENT_NAMED(UiImage, "Image")
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1.f;
    bool preserveAspect = false;

    // The drawn rectangle (canvas units) after aspect and fill; empty before the first layout.
    UiRect drawnRect() const { return drawn_; }

protected:
    bool sync(const UiRect& rect) override;
    void emit(UiMeshBuilder& out) override;

private:
    struct Snapshot {
        UiRect rect;
        Color color;
        const Sprite* sprite;
        ImageType type;
        FillMethod method;
        FillOrigin origin;
        float fill;
        bool preserveAspect;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot last_{};
    bool synced_ = false;
    UiRect drawn_{};
    float u0_ = 0, v0_ = 0, u1_ = 1, v1_ = 1;
};

}  // namespace nb

template <>
struct nb::EnumNames<nb::ImageType> {
    static constexpr std::array<std::string_view, 2> names{"Simple", "Filled"};
};
template <>
struct nb::EnumNames<nb::FillMethod> {
    static constexpr std::array<std::string_view, 2> names{"Horizontal", "Vertical"};
};
template <>
struct nb::EnumNames<nb::FillOrigin> {
    static constexpr std::array<std::string_view, 4> names{"Left", "Right", "Bottom", "Top"};
};
