#pragma once
// Base of the drawn UI elements (UiImage, Text): a colour and whether it takes presses.

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/ui/UiTypes.h"

namespace nb {

class UiMeshBuilder;

class Graphic : public Component {
public:
    static void reflect(TypeBuilder<Graphic>& t);

    Color color{1, 1, 1, 1};
    // A press on a raycast-target graphic goes to the UI (and the button it belongs to) and is hidden
    // from the game. Images take presses by default, texts do not.
    bool raycastTarget = true;

    // The colour drawn: color times the tint a Button sets on its target.
    Color drawColor() const { return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a}; }
    Color tint() const { return tint_; }

    void onEnable() override;
    void onDisable() override;

protected:
    friend class UiSystem;
    friend class Button;
    // Brings cached geometry up to date for `rect` (canvas units); true if what emit() would produce changed.
    virtual bool sync(const UiRect& rect) = 0;
    virtual void emit(UiMeshBuilder& out) = 0;
    Color tint_{1, 1, 1, 1};
};

}  // namespace nb
