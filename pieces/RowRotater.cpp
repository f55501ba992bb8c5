/*
 * Defines a component that exposes no fields through its reflect function.
 */
#include "pieces/RowRotater.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(RowRotater)

void RowRotater::reflect(TypeBuilder<RowRotater>&) {}

}  // namespace nb
