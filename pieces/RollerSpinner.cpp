/*
 * Turns its object a little each frame for as long as the director reports a run in progress.
 */
#include "pieces/RollerSpinner.h"

#include "pieces/DirectorLink.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"

namespace nb {

NB_DEFINE_COMPONENT(RollerSpinner)
void RollerSpinner::reflect(TypeBuilder<RollerSpinner>&) {}

void RollerSpinner::update() {
    if (!director::runInProgress()) return;
    // A frame of 0.02 s turns it by -3 degrees.
    transform().rotate(math::kUp, kDegreesPerSecond * engine().time().deltaTime(), Space::Self);
}

}  // namespace nb
