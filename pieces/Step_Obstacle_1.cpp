/*
 * Defines a component and exposes its step list to content as m_Steps.
 */
#include "pieces/Step_Obstacle_1.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(Step_Obstacle_1)

void Step_Obstacle_1::reflect(TypeBuilder<Step_Obstacle_1>& t) { t.field("m_Steps", &Step_Obstacle_1::m_Steps); }

}  // namespace nb
