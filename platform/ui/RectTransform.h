#pragma once
// The layout rectangle of a UI element, beside the object's Transform (which the UI does not read).
//
// In the parent's rectangle (the nearest ancestor with a RectTransform, else the canvas):
//   anchor box = parent.min + anchorMin * parent.size .. parent.min + anchorMax * parent.size
//   size       = anchor box size + sizeDelta
//   pivot point (where `pivot` of this rectangle lies) = lerp(anchor box, pivot) + anchoredPosition
// All in canvas units (reference pixels of the canvas); screenRect() is the same in screen pixels.

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/ui/UiTypes.h"

namespace nb {

class RectTransform : public Component {
    NB_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.f, 100.f};
    Vec2 anchoredPosition{0.f, 0.f};

    // The laid-out rectangle in canvas units, origin at the canvas's lower-left corner. Brings the
    // layout up to date first when a UI system runs.
    UiRect rect() const;
    // The same in screen pixels, origin bottom-left.
    UiRect screenRect() const;
    bool contains(Vec2 screenPoint) const { return screenRect().contains(screenPoint); }
    // Canvas units to pixels for this element's canvas (1 until laid out).
    float canvasScale() const { return scale_; }

    // What these settings give inside `parent` (no layout state involved).
    UiRect computeRect(const UiRect& parent) const;
    // Fills the parent, inset by the given margins (canvas units).
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    UiRect rect_{};
    float scale_ = 1.f;
};

}  // namespace nb
