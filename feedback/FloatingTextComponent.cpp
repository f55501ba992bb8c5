#include "feedback/FloatingTextComponent.h"

#include <algorithm>

#include "feedback/TextStyle.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace nb {

NB_DEFINE_COMPONENT(FloatingTextComponent)

void FloatingTextComponent::reflect(TypeBuilder<FloatingTextComponent>& t) {
    t.field("text", &FloatingTextComponent::text)
        .field("icon", &FloatingTextComponent::icon)
        .field("layoutRect", &FloatingTextComponent::layoutRect)
        .field("outline", &FloatingTextComponent::outline);
}

void FloatingTextComponent::onEnable() { findParts(); }

void FloatingTextComponent::findParts() {
    GameObject& o = gameObject();
    if (!text) text = o.getComponentInChildren<Text>();
    if (!icon) icon = o.getComponentInChildren<UiImage>();
    if (!outline) outline = o.getComponentInChildren<Outline>();
    if (!layoutRect) layoutRect = o.getComponent<RectTransform>();
}

namespace {
RectTransform& rectOf(Component& c, const char* what) {
    auto* r = c.gameObject().getComponent<RectTransform>();
    if (!r)
        throw ContentError(std::string("floating text: the ") + what + " \"" + c.gameObject().name +
                           "\" has no RectTransform");
    return *r;
}
}  // namespace

void FloatingTextComponent::reserveFor(const TextStyle& style) {
    findParts();
    if (Text* label = text.get()) label->reserveLayout();
    colorGradient = style.colorGradient;
    fontSizeAnimCurve = style.fontSizeAnimation;
    animCurveX = style.animCurveX;
    animCurveY = style.animCurveY;
}

void FloatingTextComponent::play(const TextStyle& style, Vec3 pos, std::string_view message, Handle<Camera> camera) {
    stopAllRoutines();  // a text is set up afresh, never animated twice at once
    findParts();

    if (Outline* o = outline.get()) {
        o->setEnabled(style.useOutline);
        if (style.useOutline) {
            o->effectColor = style.outlineColor;
            o->effectDistance = style.outlineEffectDistance;
        }
    } else if (style.useOutline) {
        throw ContentError("floating text \"" + gameObject().name + "\": style \"" + style.textTypeName +
                           "\" wants an outline and the text has none");
    }

    cam = camera;
    Text& label = *text;
    rectOf(label, "label");  // the animation moves it; fail here, before the text is in use
    label.font = style.font;

    iconShown_ = style.useIcon;
    if (style.useIcon) {
        UiImage& img = *icon;
        img.setEnabled(true);
        RectTransform& r = rectOf(img, "icon");
        r.anchoredPosition = style.iconPosition;
        r.sizeDelta = style.iconSize;
        img.sprite = style.icon;
    }

    fontSize = float(style.fontSize);
    amount = float(style.fontSize + style.increaseAmount);
    label.fontSize = style.fontSize;

    // Assignment reuses the vectors' storage, so showing texts settles to no allocation.
    colorGradient = style.colorGradient;
    fontSizeAnimCurve = style.fontSizeAnimation;
    animCurveX = style.animCurveX;
    animCurveY = style.animCurveY;
    const float endX = animCurveX.endTime();
    const float endY = animCurveY.endTime();
    animDuration = endX >= endY ? endX : endY;

    onScreen = style.onScreen;
    startPosition = onScreen ? style.screenPosition() : pos;
    animationDirection = style.animationDirection;
    label.setText(message);

    // Placed by its lower-left corner in the pool holder's rectangle, in screen terms.
    RectTransform& self = *layoutRect;
    self.anchorMin = Vec2{0.f};
    self.anchorMax = Vec2{0.f};

    gameObject().setActive(true);
    animating_ = true;
    startRoutine(animate());
}

Routine FloatingTextComponent::animate() {
    Text& label = *text;
    RectTransform& labelRect = rectOf(label, "label");
    RectTransform& self = *layoutRect;
    UiImage* iconImage = icon.get();
    float timer = 0.f;
    const float animationTime = animDuration;
    Color tempColor = iconImage ? iconImage->color : Color{1.f, 1.f, 1.f, 1.f};

    while (timer < animationTime) {
        const float ex = animCurveX.evaluate(timer);
        const float ey = animCurveY.evaluate(timer);
        if (amount != 0.f) {
            const float s = std::clamp(fontSizeAnimCurve.evaluate(timer), 0.f, 1.f);
            label.fontSize = int(fontSize + (amount - fontSize) * s);
        }
        label.color = colorGradient.evaluate(timer);
        if (iconImage) {
            tempColor.a = label.color.a;
            iconImage->color = tempColor;
        }

        // The world anchor is projected again every step, so the text stays over its point while the
        // camera moves; while the point is behind the camera the text is hidden, not freed.
        Vec3 screen = onScreen ? startPosition : cam->worldToScreenPoint(startPosition);
        const bool visible = onScreen || screen.z >= 0.f;
        RectTransform* holder =
            self.transform().parent() ? self.transform().parent()->gameObject().getComponent<RectTransform>() : nullptr;
        const Vec2 origin = holder ? holder->screenRect().min() : Vec2{0.f};
        const float scale = self.canvasScale() > 0.f ? self.canvasScale() : 1.f;
        self.anchoredPosition = (Vec2{screen.x, screen.y} - origin) / scale;

        labelRect.anchoredPosition =
            Vec2{animationDirection.x * std::clamp(ex, 0.f, 1.f), animationDirection.y * std::clamp(ey, 0.f, 1.f)};
        label.setEnabled(visible);
        // Behind the camera nothing of the text is drawn, its icon included.
        if (iconImage && iconShown_) iconImage->setEnabled(visible);

        timer += engine().time().deltaTime();
        co_await nextFrame();
    }

    label.setEnabled(false);
    labelRect.anchoredPosition = Vec2{0.f};
    animating_ = false;
    // The slot is free at once, so a text asked for later in this frame reuses it instead of
    // growing the pool. Deactivating ends this routine when it next yields, here at its end.
    gameObject().setActive(false);
}

}  // namespace nb
