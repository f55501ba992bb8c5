/*
 * Replaces world gravity on the object's body with its own pull, and turns contacts into upward
 * impulses. The collision callback only raises a flag, which update consumes.
 */
#include "prototypes/BouncingBall.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(BouncingBall)

void BouncingBall::reflect(TypeBuilder<BouncingBall>& t) {
    t.field("speed", &BouncingBall::speed)
        .field("gravityScale", &BouncingBall::gravityScale)
        .field("isForce", &BouncingBall::isForce);
}

void BouncingBall::start() {
    ball = gameObject().getComponent<Rigidbody>();
    ball->setUseGravity(false);
}

void BouncingBall::fixedUpdate() {
    // As an acceleration the pull ignores mass: a gravityScale of 2 gives -19.6 along up.
    ball->addForce(math::kUp * (globalGravity * gravityScale), ForceMode::Acceleration);
}

void BouncingBall::onCollisionEnter(const Collision&) { isForce = true; }

void BouncingBall::update() {
    if (!isForce) return;
    // Cleared before the push, so several contacts between two frames earn one impulse.
    isForce = false;
    ball->addForce(math::kUp * speed, ForceMode::Impulse);
}

}  // namespace nb
