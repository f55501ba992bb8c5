#pragma once
// An on-screen stick for touch screens. A press inside its rectangle (a RectTransform on its object)
// takes the pointer from the game; while it is held, its offset from the rectangle's centre over
// `radius` (canvas units) is the stick's deflection, capped at length 1, and feeds the two named axes
// through Input::setTouchAxis (right and up positive). Releasing, or disabling the stick, returns both
// to 0. So whatever reads those axes (getAxis) also works on a touch screen, beside keys and pads.
//
// Give its object an Image (the stick's base) so the UI takes the press before anything in the scene
// sees it; `knob` (optional) is moved with the finger and springs back to the centre on release.
// Unknown axis names are a content error at start; either name may be empty to feed one axis only.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class RectTransform;

class TouchStick final : public Behaviour {
    NB_COMPONENT(TouchStick)
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 60.f;
    Handle<RectTransform> knob;

    Vec2 deflection() const { return deflection_; }
    bool isHeld() const { return held_; }

    void start() override;
    void update() override;
    void onDisable() override;

private:
    void feed(Vec2 v);
    Handle<RectTransform> area_;  // its own rectangle, found at start
    int horizontalId_ = -1, verticalId_ = -1;
    bool resolved_ = false;
    bool held_ = false;
    Vec2 deflection_{0.f};
};

}  // namespace nb
