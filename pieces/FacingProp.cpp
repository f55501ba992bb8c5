#include "pieces/FacingProp.h"

#include "pieces/DirectorLink.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"

namespace nb {

NB_DEFINE_COMPONENT(FacingProp)
void FacingProp::reflect(TypeBuilder<FacingProp>&) {}

void FacingProp::update() {
    if (!director::runInProgress()) return;
    transform().lookAt(director::facingPoint(), math::kUp);  // standing on the point: no turn
}

}  // namespace nb
