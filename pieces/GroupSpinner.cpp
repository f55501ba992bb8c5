/*
 * Turns its object a little in each physics step, with speed and direction taken from two
 * reflected fields.
 */
#include "pieces/GroupSpinner.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(GroupSpinner)

void GroupSpinner::reflect(TypeBuilder<GroupSpinner>& t) {
    t.field("m_Clockwise", &GroupSpinner::clockwise).field("m_Speed", &GroupSpinner::degreesPerSecond);
}

void GroupSpinner::fixedUpdate() {
    // At 90 degrees per second and a step of 0.02 s this gives 1.8 degrees.
    const float step = degreesPerSecond * engine().time().fixedDeltaTime();
    transform().rotate(math::kUp, clockwise ? step : -step, Space::Self);
}

}  // namespace nb
