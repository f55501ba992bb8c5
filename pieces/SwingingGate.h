#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// A gate that swings +-70 degrees about the world vertical with game time.
class SwingingGate : public Behaviour {
    NB_COMPONENT_NAMED(SwingingGate, "EscaObstacleRotator")
public:
    static constexpr float kSwingDegrees = 70.f;

    void update() override;
};

}  // namespace nb
