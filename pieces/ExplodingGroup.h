#pragma once
// A group that blows apart: on every frame it has children, each child's rigid body is freed in all
// axes and the child is removed 4 s later, and the group itself 5 s later. Repeated requests never
// postpone the first, so the pieces go 4 s and the group 5 s after its first frame with children. A
// child without a rigid body is a content error (the step stops there).
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class ExplodingGroup : public Behaviour {
    NB_COMPONENT_NAMED(ExplodingGroup, "ExplodeEffect")
public:
    static constexpr float kPiecesAfter = 4.f;
    static constexpr float kGroupAfter = 5.f;
    void update() override;
};

}  // namespace nb
