/*
 * Adds a small turn about the local x axis each frame, sized by that frame's delta time.
 */
#include "pieces/FeverSpinner.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(FeverSpinner)
void FeverSpinner::reflect(TypeBuilder<FeverSpinner>&) {}

void FeverSpinner::update() {
    transform().rotate(math::kRight, kDegreesPerSecond * engine().time().deltaTime(), Space::Self);
}

}  // namespace nb
