#pragma once
// A tappable UI element. A press inside it and a release inside it call onClick's bindings in order,
// each inside the engine's content-error boundary. The press is the UI's: the game does not see it.
// Its target UiImage is tinted (multiplied) by normal / pressed / disabled colours.
//
// The button takes presses over its own rectangle (a RectTransform on its object, or its parent's
// rectangle), and over any raycast-target graphic of its subtree, even without a UiImage.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MethodBinding.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiTypes.h"

namespace nb {

class UiImage;

class Button : public Component {
    NB_COMPONENT(Button)
public:
    std::vector<MethodBinding> onClick;  // content: [{"target": id, "method": name}, ...]
    bool interactable = true;
    Handle<UiImage> targetGraphic;  // empty: the UiImage on the button's object
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Calls the bindings (and code callbacks) as a tap does.
    void click();
    // Binds a method that `target` declares in its reflection; throws ContentError if it has none.
    void addListener(Component& target, std::string_view method);
    // A callback from code. Not a reflected field: instantiating the button does not copy it.
    void addCallback(std::function<void()> f) { callbacks_.push_back(std::move(f)); }
    void clearCallbacks() { callbacks_.clear(); }

    bool isPressed() const { return pressed_; }
    UiImage* target() const;
    uint64_t clickCount() const { return clicks_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    Color currentTint() const;
    bool pressed_ = false;
    Handle<UiImage> defaultTarget_;  // the object's own UiImage, found when the UI rebuilds its structure
    std::vector<std::function<void()>> callbacks_;
    uint64_t clicks_ = 0;
};

}  // namespace nb
