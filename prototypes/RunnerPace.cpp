/*
 * Each physics step turns the animator's current state into a horizontal velocity, using the
 * component handles and the state id that start looks up once.
 */
#include "prototypes/RunnerPace.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(RunnerPace)

void RunnerPace::reflect(TypeBuilder<RunnerPace>& t) {
    t.field("speed", &RunnerPace::speed).field("runState", &RunnerPace::runState);
}

void RunnerPace::start() {
    animator_ = gameObject().getComponent<Animator>();
    body_ = gameObject().getComponent<Rigidbody>();
    runStateId_ = animator_->stateId(runState);
}

void RunnerPace::fixedUpdate() {
    Rigidbody& body = *body_;
    // A negative id never counts as running, even if the animator reports the same number.
    const bool running = runStateId_ >= 0 && animator_->currentStateId() == runStateId_;
    Vec3 forward = transform().forward();
    // The flattened vector is not rescaled, so a facing pitched 60 degrees at speed 2 moves 1 unit
    // per second.
    forward.y = 0.f;
    const Vec3 v = body.velocity();
    const Vec3 along = running ? forward * speed : Vec3(0.f);
    body.setVelocity({along.x, v.y, along.z});
}

}  // namespace nb
