/*
 * Throws its object once, at start, through the Rigidbody beside it.
 */
#include "pieces/ThrownDebris.h"

#include "pieces/DirectorLink.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Random.h"

namespace nb {

NB_DEFINE_COMPONENT(ThrownDebris)
void ThrownDebris::reflect(TypeBuilder<ThrownDebris>& t) {
    t.field("rb", &ThrownDebris::body).field("torque", &ThrownDebris::torque);
}

void ThrownDebris::start() {
    body = gameObject().getComponent<Rigidbody>();
    const int sideways = director::random(engine()).range(kSidewaysMin, kSidewaysEnd);
    // An impulse changes velocity by impulse over mass: for a mass of 5, 75 upwards adds 15 units
    // per second.
    body->addForce({float(sideways), kUpwards, 0.f}, ForceMode::Impulse);
}

}  // namespace nb
