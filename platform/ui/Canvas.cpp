/*
 * Turns the scale settings and the screen size into one factor of pixels per canvas unit, and
 * keeps the canvas registered with the UI system while it is enabled.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/ui/UiInternal.h"

namespace nb {

NB_DEFINE_COMPONENT(Canvas)

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("scaleMode", &Canvas::scaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("screenMatchMode", &Canvas::screenMatchMode)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("constantScaleFactor", &Canvas::constantScaleFactor)
        .field("sortOrder", &Canvas::sortOrder);
}

float Canvas::scaleFactorFor(int w, int h) const {
    // Unusable sizes fall back to 1, here and on the next line, because size() divides by the
    // result.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.f;
    if (screenMatchMode == CanvasMatchMode::Expand)
        return std::min(float(w) / referenceResolution.x, float(h) / referenceResolution.y);
    // Mixing logarithms blends the two ratios geometrically. With a 390 x 844 reference on a 780 x
    // 844 screen, lw is 1 and lh is 0, so a match of 0.5 gives 2^0.5, about 1.41, where Expand
    // gives 1.
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    const float lw = std::log2(float(w) / referenceResolution.x);
    const float lh = std::log2(float(h) / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

float Canvas::scaleFactor() const { return scaleFactorFor(Screen::width(), Screen::height()); }

Vec2 Canvas::size() const {
    const float s = scaleFactor();
    return {float(Screen::width()) / s, float(Screen::height()) / s};
}

void Canvas::onEnable() {
    if (UiSystem* ui = uiinternal::uiOf(*this)) ui->registerCanvas(*this);
}
void Canvas::onDisable() {
    if (UiSystem* ui = uiinternal::uiOf(*this)) ui->unregisterCanvas(*this);
}

}  // namespace nb
