/*
 * Turns its object about its own up axis at a constant rate, scaled by the physics step length.
 */
#include "pieces/InfiniteRotate.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(InfiniteRotate)

void InfiniteRotate::reflect(TypeBuilder<InfiniteRotate>&) {}

void InfiniteRotate::fixedUpdate() {
    transform().rotate(math::kUp, kDegreesPerSecond * engine().time().fixedDeltaTime(), Space::Self);
}

}  // namespace nb
