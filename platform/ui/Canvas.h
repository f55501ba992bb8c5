#pragma once
// A screen-space UI root. Its children with UI components are laid out against the screen and drawn
// over the 3D scene, parents first, siblings in order; canvases by sortOrder (higher on top), then in
// hierarchy order. A Canvas inside another canvas's subtree is a canvas of its own.
//
// Scale with screen size: the scale factor is 2^lerp(log2(screenW / refW), log2(screenH / refH), match),
// so match 0 keeps the reference width across the screen and 1 the reference height. With
// screenMatchMode Expand the reference rectangle always fits inside the screen (the smaller of the two
// factors): a layout made for a phone then holds on narrower phones, on tablets and turned sideways.

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/ui/UiTypes.h"

namespace nb {

struct CanvasState;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class CanvasMatchMode { MatchWidthOrHeight, Expand };

class Canvas : public Component {
    NB_COMPONENT(Canvas)
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{390.f, 844.f};
    CanvasMatchMode screenMatchMode = CanvasMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;   // 0 = width, 1 = height
    float constantScaleFactor = 1.f;  // for ConstantPixelSize
    int sortOrder = 0;

    // Canvas units to screen pixels for a screen of w x h pixels.
    float scaleFactorFor(int screenWidth, int screenHeight) const;
    // For the current screen.
    float scaleFactor() const;
    // The canvas's size in canvas units for the current screen.
    Vec2 size() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    CanvasState* state_ = nullptr;  // owned by the UI system while live
};

}  // namespace nb

template <>
struct nb::EnumNames<nb::CanvasScaleMode> {
    static constexpr std::array<std::string_view, 2> names{"ConstantPixelSize", "ScaleWithScreenSize"};
};
template <>
struct nb::EnumNames<nb::CanvasMatchMode> {
    static constexpr std::array<std::string_view, 2> names{"MatchWidthOrHeight", "Expand"};
};
