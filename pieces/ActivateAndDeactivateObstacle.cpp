/*
 * Defines a component that reflects no fields or methods.
 */
#include "pieces/ActivateAndDeactivateObstacle.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(ActivateAndDeactivateObstacle)

void ActivateAndDeactivateObstacle::reflect(TypeBuilder<ActivateAndDeactivateObstacle>&) {}

}  // namespace nb
