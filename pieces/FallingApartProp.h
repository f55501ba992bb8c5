#pragma once
// A prop that falls apart once it is detached from its parent (by content or another behaviour): on
// the first frame it has no parent, every child is moved to the scene root, given a rigid body with
// gravity (a child that has one already keeps it, gravity switched on) and removed 2 s later; the
// prop itself is removed 2 s later too. Repeated requests never postpone the first.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class FallingApartProp : public Behaviour {
    NB_COMPONENT_NAMED(FallingApartProp, "ChildDestroyer")
public:
    static constexpr float kRemoveAfter = 2.f;
    void update() override;
};

}  // namespace nb
