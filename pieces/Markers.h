#pragma once
// Level-piece classes without behaviour: level content may carry them (and their fields), nothing
// in the game moves or reads them.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class ActivateAndDeactivateObstacle : public Behaviour {
    NB_COMPONENT(ActivateAndDeactivateObstacle)
};

class FrontObjectMover : public Behaviour {
    NB_COMPONENT(FrontObjectMover)
};

class RowRotater : public Behaviour {
    NB_COMPONENT(RowRotater)
};

class VerticalAngleRotator : public Behaviour {
    NB_COMPONENT(VerticalAngleRotator)
};

// A stepped obstacle: content lists its step objects; nothing moves them.
class SteppedObstacle : public Behaviour {
    NB_COMPONENT_NAMED(SteppedObstacle, "Step_Obstacle_1")
public:
    std::vector<Handle<GameObject>> steps;
};

}  // namespace nb
