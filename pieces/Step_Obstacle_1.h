#pragma once
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// A stepped obstacle: content lists its step objects; nothing moves them.
class Step_Obstacle_1 : public Behaviour {
    NB_COMPONENT(Step_Obstacle_1)
public:
    std::vector<Handle<GameObject>> m_Steps;
};

}  // namespace nb
