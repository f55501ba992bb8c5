/*
 * A constant force acts in each physics step, and a contact reverses the way later steps push.
 */
#include "prototypes/ShuttlingMarble.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(ShuttlingMarble)

void ShuttlingMarble::reflect(TypeBuilder<ShuttlingMarble>& t) { t.field("moveSpeed", &ShuttlingMarble::moveSpeed); }

void ShuttlingMarble::start() { rb = gameObject().getComponent<Rigidbody>(); }

void ShuttlingMarble::fixedUpdate() { rb->addForce(math::kForward * moveSpeed, ForceMode::Force); }

// Zero counts as not positive, so a marble set to 0 is pushed at 5 after its first contact.
void ShuttlingMarble::onCollisionEnter(const Collision&) { moveSpeed = moveSpeed > 0.f ? -kTurnSpeed : kTurnSpeed; }

}  // namespace nb
