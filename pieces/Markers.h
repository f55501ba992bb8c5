#pragma once
// Level-piece classes without behaviour: level content may carry them (and their fields), nothing
// in the game moves or reads them.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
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

// Marks a step of a stepped block set.
class StepMarker : public Behaviour {
    NB_COMPONENT_NAMED(StepMarker, "KV_GX_StepScript")
};

// Holds the template of the dummy ball shown at a level's end; nothing creates it from code.
class DummyBallCarrier : public Behaviour {
    NB_COMPONENT_NAMED(DummyBallCarrier, "KV_LevelEndPrefabGenerate")
public:
    Handle<GameObject> dummyBallTemplate;
};

// Props content may carry without any behaviour.
class EachObjectMarker : public Behaviour {
    NB_COMPONENT_NAMED(EachObjectMarker, "EachObjectScript")
};

class PlaceholderProp : public Behaviour {
    NB_COMPONENT_NAMED(PlaceholderProp, "NewBehaviourScript")
};

class PlaceholderProp1 : public Behaviour {
    NB_COMPONENT_NAMED(PlaceholderProp1, "NewBehaviourScript1")
};

}  // namespace nb
