/*
 * Looks for a missing parent on each update and then leaves the removal to the engine's delayed
 * destroy.
 */
#include "pieces/DetachedParticles.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(DetachedParticles)
void DetachedParticles::reflect(TypeBuilder<DetachedParticles>&) {}

void DetachedParticles::update() {
    if (!transform().parent()) engine().destroy(&gameObject(), kRemoveAfter);
}

}  // namespace nb
