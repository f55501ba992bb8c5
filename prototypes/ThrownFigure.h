#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Animator;

// A figure that is either carried (it has a parent) or stands free. A carried figure is thrown the
// first frame the screen is held during a run: it is let go where it is, falls under gravity and lands
// upright a second later. A free one stands idle facing back.
class ThrownFigure : public Behaviour {
    NB_COMPONENT_NAMED(ThrownFigure, "PlayerAnimationScript")
public:
    static constexpr float kLandingDelay = 1.f;

    Handle<Animator> animator;  // the animator of the same object, looked up at start

    void start() override;
    void update() override;
    // The landing: upright and standing again (called by name, kLandingDelay after the throw).
    void setPositionPlayer();

private:
    int isIdleStanding_ = -1, isThrow_ = -1, isJump_ = -1;
};

}  // namespace nb
