/*
 * Switches a collider and a child by the sign of the change in world x between late updates.
 * start() fills both handles afresh, replacing whatever content put in those fields.
 */
#include "pieces/DirectionSwitch.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"

namespace nb {

NB_DEFINE_COMPONENT(DirectionSwitch)
void DirectionSwitch::reflect(TypeBuilder<DirectionSwitch>& t) {
    t.field("LastPOS", &DirectionSwitch::lastPosition)
        .field("NextPOS", &DirectionSwitch::nextPosition)
        .field("collider", &DirectionSwitch::switchedCollider)
        .field("m_Children", &DirectionSwitch::switchedChild);
}

void DirectionSwitch::start() {
    switchedCollider = gameObject().getComponent<Collider>();
    // Without children this stores null, which matters only at the first sideways move, when
    // show() uses it.
    switchedChild = transform().childCount() > 0 ? &transform().child(0).gameObject() : nullptr;
}

void DirectionSwitch::lateUpdate() {
    nextPosition.x = transform().position().x;
    const float last = lastPosition.x;
    lastPosition.x = nextPosition.x;  // kept even when the switch below meets missing content
    // Going from x = 3 to x = 2 leaves last at 3, so both go on; equal values call nothing.
    if (last < nextPosition.x) show(false);
    else if (last > nextPosition.x) show(true);
}

void DirectionSwitch::show(bool on) {
    switchedCollider->setEnabled(on);
    switchedChild->setActive(on);
}

}  // namespace nb
