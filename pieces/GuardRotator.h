#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Spins its object about its own vertical axis every physics step.
class GuardRotator : public Behaviour {
    NB_COMPONENT(GuardRotator)
public:
    bool m_Clockwise = true;  // seen from above
    float m_Speed = 0.f;      // degrees per second

    void fixedUpdate() override;
};

}  // namespace nb
