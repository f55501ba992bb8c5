#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Spins its object about its own vertical axis every physics step.
class GroupSpinner : public Behaviour {
    NB_COMPONENT_NAMED(GroupSpinner, "GuardRotator")
public:
    bool clockwise = true;         // seen from above
    float degreesPerSecond = 0.f;  // degrees per second

    void fixedUpdate() override;
};

}  // namespace nb
