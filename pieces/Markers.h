#pragma once
// Level-piece classes without behaviour: level content may carry them (and their fields), nothing in
// the game moves or reads them.
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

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
