/*
 * Defines a component whose reflect function lists no fields for content.
 */
#include "pieces/FrontObjectMover.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(FrontObjectMover)

void FrontObjectMover::reflect(TypeBuilder<FrontObjectMover>&) {}

}  // namespace nb
