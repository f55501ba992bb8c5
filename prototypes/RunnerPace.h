#pragma once
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Animator;
class Rigidbody;

// Carries a character forward along its facing at `speed` while its animator plays the running
// state, and holds it still otherwise (the run clip moves the legs, this moves the body). Gravity and
// pushes from others keep acting on its height.
class RunnerPace : public Behaviour {
    NB_COMPONENT(RunnerPace)
public:
    float speed = 2.f;             // units per second
    std::string runState = "Run";  // the animator state that moves the character

    void start() override;
    void fixedUpdate() override;

private:
    Handle<Animator> animator_;
    Handle<Rigidbody> body_;
    int runStateId_ = -1;
};

}  // namespace nb
