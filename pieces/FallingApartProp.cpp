#include "pieces/FallingApartProp.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(FallingApartProp)
void FallingApartProp::reflect(TypeBuilder<FallingApartProp>&) {}

void FallingApartProp::update() {
    if (transform().parent()) return;
    if (transform().childCount() > 0) {
        // A copy: detaching changes the list.
        const std::vector<Transform*> pieces(transform().children().begin(), transform().children().end());
        for (Transform* piece : pieces) {
            piece->setParent(nullptr, true);
            GameObject& o = piece->gameObject();
            // A second body on one object would split it in two; a piece that has one just falls.
            auto* body = o.getComponent<Rigidbody>();
            if (!body) body = o.addComponent<Rigidbody>();
            body->setUseGravity(true);
            engine().destroy(&o, kRemoveAfter);
        }
    }
    engine().destroy(&gameObject(), kRemoveAfter);
}

}  // namespace nb
