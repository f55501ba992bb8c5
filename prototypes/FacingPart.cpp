#include "prototypes/FacingPart.h"

#include "platform/core/Reflect.h"
#include "prototypes/DirectorReads.h"
#include "platform/core/Transform.h"

namespace nb {

NB_DEFINE_COMPONENT(FacingPart)

void FacingPart::reflect(TypeBuilder<FacingPart>&) {}

void FacingPart::update() { transform().lookAt(GameDirector::state().facingPoint, math::kUp); }

}  // namespace nb
