/*
 * Lets a carried figure go when the screen is held, then returns it to its idle pose after a
 * delay. Having a parent is the mark of being carried: start poses a figure without one, and
 * update throws one that has it. setPositionPlayer runs later, through invoke.
 */
#include "prototypes/ThrownFigure.h"

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "prototypes/DirectorReads.h"

namespace nb {

NB_DEFINE_COMPONENT(ThrownFigure)

void ThrownFigure::reflect(TypeBuilder<ThrownFigure>& t) {
    t.method("setPositionPlayer", &ThrownFigure::setPositionPlayer);
}

void ThrownFigure::start() {
    animator = gameObject().getComponent<Animator>();
    Animator& a = *animator;
    // Looked up before the return below, because a carried figure needs these ids when it is
    // thrown.
    isIdleStanding_ = a.parameterId("IsIdleStanding");
    isThrow_ = a.parameterId("IsThrow");
    isJump_ = a.parameterId("IsJump");
    if (transform().parent()) return;
    transform().setRotation(math::angleAxis(180.f, math::kUp));
    a.setBool(isIdleStanding_, true);
}

void ThrownFigure::update() {
    // Once let go the figure has no parent, so it is thrown at most once.
    if (!director::screenHeld() || !transform().parent()) return;
    animator->setBool(isThrow_, true);
    transform().setParent(nullptr, true);
    auto* body = gameObject().getComponent<Rigidbody>();
    // A figure may be carried without a body; it gets one here, as the throw needs gravity.
    if (!body) body = gameObject().addComponent<Rigidbody>();
    body->setUseGravity(true);
    body->setConstraints(RigidbodyConstraints::FreezeRotation);
    // The name must match the one given in reflect.
    invoke("setPositionPlayer", kLandingDelay);
}

void ThrownFigure::setPositionPlayer() {
    Animator& a = *animator;
    a.setBool(isThrow_, false);
    a.setBool(isJump_, false);
    a.setBool(isIdleStanding_, true);
    transform().setRotation(Quat(1.f, 0.f, 0.f, 0.f));
}

}  // namespace nb
