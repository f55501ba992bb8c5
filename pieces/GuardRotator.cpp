/*
 * Turns its object about its local up axis in the physics step, by an angle built from m_Speed and
 * the step length.
 */
#include "pieces/GuardRotator.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(GuardRotator)

void GuardRotator::reflect(TypeBuilder<GuardRotator>& t) {
    t.field("m_Clockwise", &GuardRotator::m_Clockwise).field("m_Speed", &GuardRotator::m_Speed);
}

void GuardRotator::fixedUpdate() {
    const float step = m_Speed * engine().time().fixedDeltaTime();
    // A negative m_Speed reverses the sense chosen by m_Clockwise.
    transform().rotate(math::kUp, m_Clockwise ? step : -step, Space::Self);
}

}  // namespace nb
