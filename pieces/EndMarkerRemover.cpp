/*
 * On contact with a tagged end marker, raises a flag in the director state and then destroys the
 * marker; objects with other tags are left alone.
 */
#include "pieces/EndMarkerRemover.h"

#include "pieces/DirectorLink.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"

namespace nb {

NB_DEFINE_COMPONENT(EndMarkerRemover)
void EndMarkerRemover::reflect(TypeBuilder<EndMarkerRemover>&) {}

void EndMarkerRemover::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kEndTag)) return;
    director::reportEndMarkerReached();
    engine().destroy(&other.gameObject());
}

}  // namespace nb
