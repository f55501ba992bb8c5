/*
 * Raises the destroy-effect request at its own position, at most once, from either a timed call or
 * a trigger entry.
 */
#include "pieces/DestructionAnnouncer.h"

#include "pieces/DestroyEffectPlayer.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"

namespace nb {

NB_DEFINE_COMPONENT(DestructionAnnouncer)
void DestructionAnnouncer::reflect(TypeBuilder<DestructionAnnouncer>& t) {
    t.field("delay", &DestructionAnnouncer::delay)
        .field("onEnter", &DestructionAnnouncer::onEnter)
        .method("announce", &DestructionAnnouncer::announce);
}

void DestructionAnnouncer::start() {
    if (!onEnter) invoke("announce", delay);
}

void DestructionAnnouncer::onTriggerEnter(Collider&) {
    if (onEnter) announce();
}

void DestructionAnnouncer::announce() {
    if (announced_) return;
    // Never reset here, so later trigger entries or direct calls to announce() return early and
    // cannot raise a second request.
    announced_ = true;
    DestroyEffectPlayer::announce(transform().position());
}

}  // namespace nb
