/*
 * Drives a runner's animation from the run state and from box contacts, and deals the hammer's
 * damage. Until the first box contact, update keeps the run parameters set while a run is in
 * progress. That contact latches hammerActivated, after which running resumes only when a box
 * contact ends.
 */
#include "prototypes/HammerRunner.h"

#include "platform/anim/Animator.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/services/Log.h"
#include "prototypes/DirectorReads.h"
#include "prototypes/NumberedBox.h"

namespace nb {

NB_DEFINE_COMPONENT(HammerRunner)

void HammerRunner::reflect(TypeBuilder<HammerRunner>& t) {
    t.field("isHammerActivated", &HammerRunner::hammerActivated);
}

void HammerRunner::start() {
    animator = gameObject().getComponent<Animator>();
    Animator& a = *animator;
    isIdle_ = a.parameterId("IsIdle");
    isRun_ = a.parameterId("IsRun");
    isBehind_ = a.parameterId("IsBehind");
    isHammer_ = a.parameterId("IsHammer");
    a.setBool(isIdle_, true);
}

void HammerRunner::runAgain() {
    Animator& a = *animator;
    a.setBool(isIdle_, false);
    a.setBool(isBehind_, false);
    a.setBool(isRun_, true);
}

void HammerRunner::update() {
    if (director::runInProgress() && !hammerActivated) runAgain();
}

void HammerRunner::onCollisionEnter(const Collision& c) {
    // Any part of the runner touching a box starts the hammer animation and sets the latch; damage
    // needs the stricter test further down.
    const bool box = c.gameObject->compareTag("BOX");
    if (box) {
        animator->setBool(isHammer_, true);
        hammerActivated = true;
    }
    // Guards the read of the first contact below, and comes after the latch so that a contact
    // without points still counts as reaching the box.
    if (c.contacts.empty()) return;
    // The runner's own collider at the first contact point says whether the hammer struck.
    Collider* own = c.contacts[0].thisCollider;
    if (!own || !own->gameObject().compareTag("HAMMER") || !box) return;
    engine().log().info("myCollider " + own->gameObject().name);
    animator->setBool(isHammer_, true);
    NumberedBox* target = c.gameObject->getComponent<NumberedBox>();
    // A tagged box without its component is a content mistake, reported by name instead of being
    // ignored.
    if (!target) throw ContentError("\"" + c.gameObject->name + "\" is tagged BOX but has no BOX_Controller");
    target->damage += kHammerDamage;
}

void HammerRunner::onCollisionExit(const Collision& c) {
    if (c.gameObject->compareTag("BOX")) runAgain();
}

}  // namespace nb
