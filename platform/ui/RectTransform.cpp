/*
 * Turns anchors, pivot and offsets into a rectangle inside a parent. computeRect works from its
 * inputs alone, while rect() and screenRect() return stored layout after asking the UI system to
 * update it.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Reflect.h"
#include "platform/ui/UiInternal.h"

namespace nb {

NB_DEFINE_COMPONENT(RectTransform)

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("anchoredPosition", &RectTransform::anchoredPosition);
}

UiRect RectTransform::computeRect(const UiRect& parent) const {
    const Vec2 pMin = parent.min(), pSize = parent.size();
    const Vec2 aMin = pMin + anchorMin * pSize;
    const Vec2 aMax = pMin + anchorMax * pSize;
    const Vec2 size = (aMax - aMin) + sizeDelta;
    const Vec2 pivotPoint = aMin + (aMax - aMin) * pivot + anchoredPosition;
    // Parent 200 wide from 0, anchors and pivot 0.5, sizeDelta 100: the pivot point is 100, so the
    // left edge is 50.
    const Vec2 lo = pivotPoint - pivot * size;
    return {lo.x, lo.y, size.x, size.y};
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    // Margins left 10 and right 30 in a 200-wide parent give width 160 and centre 90, so edges 10
    // and 170.
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

UiRect RectTransform::rect() const {
    // Without a UI system the last stored rectangle is returned.
    if (UiSystem* ui = uiinternal::uiOf(*this)) ui->updateLayout();
    return rect_;
}

UiRect RectTransform::screenRect() const {
    UiRect r = rect();
    return r.scaled(scale_);
}

void RectTransform::onEnable() { uiinternal::notifyChanged(*this); }
void RectTransform::onDisable() { uiinternal::notifyChanged(*this); }

}  // namespace nb
