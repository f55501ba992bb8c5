#include "app/GameRegistry.h"

#include "platform/core/Reflect.h"

namespace nb {

// Every component type content can name. Explicit, so that no registration is lost to the linker.
void registerGameComponents(ComponentRegistry& r) { (void)r; }

}  // namespace nb
