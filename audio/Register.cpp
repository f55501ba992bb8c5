/*
 * Adds the sound manager's component type to the registry it is given.
 */
#include "audio/Register.h"

#include "audio/SoundManager.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerSoundComponents(ComponentRegistry& r) { r.add<SoundManager>(); }

}  // namespace nb
