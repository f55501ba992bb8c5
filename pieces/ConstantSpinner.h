#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Spins its object about its own vertical axis at a constant 50 degrees per second.
class ConstantSpinner : public Behaviour {
    NB_COMPONENT_NAMED(ConstantSpinner, "InfiniteRotate")
public:
    static constexpr float kDegreesPerSecond = 50.f;

    void fixedUpdate() override;
};

}  // namespace nb
