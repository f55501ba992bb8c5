#pragma once
// Turns a roller about its own vertical axis at 150 degrees per second (negative sense) while a run
// is in progress; in the menu it stands still. Frame time, so slow motion slows it.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class RollerSpinner : public Behaviour {
    NB_COMPONENT_NAMED(RollerSpinner, "KV_RollarRotator")
public:
    static constexpr float kDegreesPerSecond = -150.f;
    void update() override;
};

}  // namespace nb
