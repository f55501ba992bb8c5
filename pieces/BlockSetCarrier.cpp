/*
 * Keeps pieces at a fixed world z distance from a moving carrier. Entry measures the distance into
 * one stored offset, and each stay callback places the piece from it.
 */
#include "pieces/BlockSetCarrier.h"

#include "pieces/DirectorLink.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

namespace nb {

NB_DEFINE_COMPONENT(BlockSetCarrier)

// offsetZ is run-time state, measured on entry; content does not set it.
void BlockSetCarrier::reflect(TypeBuilder<BlockSetCarrier>&) {}

void BlockSetCarrier::fixedUpdate() {
    if (!director::runInProgress() || gameObject().name != kCentredName) return;
    Transform& t = transform();
    const Vec3 local = t.localPosition();
    t.setLocalPosition({0.f, local.y, local.z});
}

void BlockSetCarrier::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kCarriedTag)) return;
    depthOffset_ = other.transform().position().z - transform().position().z;
}

void BlockSetCarrier::onTriggerStay(Collider& other) {
    if (!other.gameObject().compareTag(kCarriedTag)) return;
    Transform& piece = other.transform();
    const Vec3 p = piece.position();
    // Only z is overwritten. A piece entering at z 12 with the carrier at 10 stores 2, so a
    // carrier at 15 puts it at 17.
    piece.setPosition({p.x, p.y, transform().position().z + depthOffset_});
}

}  // namespace nb
