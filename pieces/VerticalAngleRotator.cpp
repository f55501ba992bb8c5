/*
 * Registers a component that has no fields to reflect.
 */
#include "pieces/VerticalAngleRotator.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(VerticalAngleRotator)

void VerticalAngleRotator::reflect(TypeBuilder<VerticalAngleRotator>&) {}

}  // namespace nb
