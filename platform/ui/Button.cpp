/*
 * Runs a button's clicks and works out its look. click() goes through the bindings, whether they
 * came from content or addListener(), and then the code callbacks. Enabling and disabling notify
 * the UI of the change, while target() and currentTint() answer which image is tinted and with
 * what.
 */
#include "platform/ui/Button.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/MethodBinding.h"
#include "platform/core/TypeInfo.h"
#include "platform/services/Log.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiInternal.h"

namespace nb {

NB_DEFINE_COMPONENT(Button)

void Button::reflect(TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .method("click", &Button::click);
}

void Button::click() {
    ++clicks_;
    Engine& engine = gameObject().engine();
    // Each binding is guarded on its own rather than the loop as a whole, so an error in one does
    // not cost the later ones their call.
    for (const MethodBinding& b : onClick)
        engine.guarded("onClick", *this, [&] {
            if (!b.call())
                engine.log().warn("Button \"" + gameObject().name + "\": the target of \"" + b.methodName +
                                  "\" is gone");
        });
    for (auto& f : callbacks_) engine.guarded("onClick", *this, [&] { f(); });
}

void Button::addListener(Component& target, std::string_view method) {
    const MethodInfo* m = target.typeInfo().method(method);
    // Looked up before onClick is touched, so a throw leaves the list as it was.
    if (!m)
        throw ContentError(target.typeInfo().name + " on \"" + target.gameObject().name +
                           "\" has no callable method \"" + std::string(method) + "\"");
    MethodBinding b;
    b.target = &target;
    b.method = m;
    b.methodName = std::string(method);
    onClick.push_back(std::move(b));
}

UiImage* Button::target() const {
    if (UiImage* i = targetGraphic.get()) return i;
    return defaultTarget_.get();
}

Color Button::currentTint() const {
    // Disabled wins over pressed.
    if (!interactable) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void Button::onEnable() { uiinternal::notifyChanged(*this); }

void Button::onDisable() {
    pressed_ = false;
    // The tint multiplies, so white gives the image its own colours back; otherwise a button
    // disabled mid-press would leave it darkened.
    if (UiImage* i = target()) i->tint_ = Color{1, 1, 1, 1};
    uiinternal::notifyChanged(*this);
}

}  // namespace nb
