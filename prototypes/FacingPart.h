#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Keeps its forward axis on the director's facing point, world up as its up.
class FacingPart : public Behaviour {
    NB_COMPONENT_NAMED(FacingPart, "EyeLookScript")
public:
    void update() override;
};

}  // namespace nb
