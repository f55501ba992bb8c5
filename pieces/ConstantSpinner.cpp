/*
 * Turns its object in the fixed step, so the speed does not depend on the frame rate.
 */
#include "pieces/ConstantSpinner.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(ConstantSpinner)

void ConstantSpinner::reflect(TypeBuilder<ConstantSpinner>&) {}

void ConstantSpinner::fixedUpdate() {
    // A step of 0.02 s turns it by 50 * 0.02 = 1 degree.
    transform().rotate(math::kUp, kDegreesPerSecond * engine().time().fixedDeltaTime(), Space::Self);
}

}  // namespace nb
