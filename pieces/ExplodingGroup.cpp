/*
 * Runs the whole effect from the frame update and keeps no flag for having started: while children
 * remain, each frame frees them and asks for the removals again.
 */
#include "pieces/ExplodingGroup.h"

#include <string>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(ExplodingGroup)
void ExplodingGroup::reflect(TypeBuilder<ExplodingGroup>&) {}

void ExplodingGroup::update() {
    if (transform().childCount() == 0) return;
    for (Transform* piece : transform().children()) {
        GameObject& o = piece->gameObject();
        auto* body = o.getComponent<Rigidbody>();
        // A throw here leaves the children after this one untouched and skips the group's own
        // removal request below.
        if (!body) throw ContentError("ExplodeEffect: the piece \"" + o.name + "\" has no Rigidbody");
        body->setConstraints(RigidbodyConstraints::None);
        engine().destroy(&o, kPiecesAfter);
    }
    engine().destroy(&gameObject(), kGroupAfter);
}

}  // namespace nb
