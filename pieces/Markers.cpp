#include "pieces/Markers.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(ActivateAndDeactivateObstacle)
NB_DEFINE_COMPONENT(FrontObjectMover)
NB_DEFINE_COMPONENT(RowRotater)
NB_DEFINE_COMPONENT(VerticalAngleRotator)
NB_DEFINE_COMPONENT(SteppedObstacle)

void ActivateAndDeactivateObstacle::reflect(TypeBuilder<ActivateAndDeactivateObstacle>&) {}
void FrontObjectMover::reflect(TypeBuilder<FrontObjectMover>&) {}
void RowRotater::reflect(TypeBuilder<RowRotater>&) {}
void VerticalAngleRotator::reflect(TypeBuilder<VerticalAngleRotator>&) {}
void SteppedObstacle::reflect(TypeBuilder<SteppedObstacle>& t) { t.field("m_Steps", &SteppedObstacle::steps); }

}  // namespace nb
