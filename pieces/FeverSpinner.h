#pragma once
// Turns its object about its own x axis at 100 degrees per second, in every game state (menu
// included). Frame time, so slow motion slows it.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class FeverSpinner : public Behaviour {
    NB_COMPONENT_NAMED(FeverSpinner, "KV_FeverRotator")
public:
    static constexpr float kDegreesPerSecond = 100.f;
    void update() override;
};

}  // namespace nb
