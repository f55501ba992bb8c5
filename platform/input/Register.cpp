/*
 * Adds the InputAxes component type to the registry the caller passes in.
 */
#include "platform/input/Register.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/input/InputAxes.h"

namespace nb {

void registerInputComponents(ComponentRegistry& r) { r.add<InputAxes>(); }

}  // namespace nb
