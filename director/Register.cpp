/*
 * Adds the director's component type, GameDirector, to the registry the caller passes in.
 */
#include "director/Register.h"

#include "director/GameDirector.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerDirectorComponents(ComponentRegistry& r) { r.add<GameDirector>(); }

}  // namespace nb
