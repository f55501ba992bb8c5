#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Spins a row about its own vertical axis while switched on.
class RowSpinner : public Behaviour {
    NB_COMPONENT_NAMED(RowSpinner, "CircleRowRotator")
public:
    bool flag = false;
    int32_t speedValue = 0;  // degrees per second

    void update() override;
};

}  // namespace nb
