/*
 * Adds the sky's one component type to the registry passed in.
 */
#include "sky/Register.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "sky/SkyDome.h"

namespace nb {

void registerSkyComponents(ComponentRegistry& r) { r.add<SkyDome>(); }

}  // namespace nb
