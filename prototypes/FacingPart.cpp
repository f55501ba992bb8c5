/*
 * Turns the object every frame towards a point read from the director's shared state, so a moving
 * point is followed.
 */
#include "prototypes/FacingPart.h"

#include "director/GameDirector.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "prototypes/DirectorReads.h"

namespace nb {

NB_DEFINE_COMPONENT(FacingPart)

void FacingPart::reflect(TypeBuilder<FacingPart>&) {}

void FacingPart::update() { transform().lookAt(GameDirector::state().facingPoint, math::kUp); }

}  // namespace nb
