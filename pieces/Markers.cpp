/*
 * Supplies the component definitions and reflect functions for a set of marker classes, without
 * any start, update or trigger code. The reflect functions are empty except for two, which each
 * bind one member so that content can fill it.
 */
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
// The string is the field's name on the content side and differs from the member's name, so
// renaming the member must leave the string alone.
void SteppedObstacle::reflect(TypeBuilder<SteppedObstacle>& t) { t.field("m_Steps", &SteppedObstacle::steps); }
NB_DEFINE_COMPONENT(StepMarker)
NB_DEFINE_COMPONENT(DummyBallCarrier)
NB_DEFINE_COMPONENT(EachObjectMarker)
NB_DEFINE_COMPONENT(PlaceholderProp)
NB_DEFINE_COMPONENT(PlaceholderProp1)

void StepMarker::reflect(TypeBuilder<StepMarker>&) {}
void DummyBallCarrier::reflect(TypeBuilder<DummyBallCarrier>& t) {
    // Here too the content-side name is separate from the member it fills.
    t.field("m_PlayerDummyPrefab", &DummyBallCarrier::dummyBallTemplate);
}
void EachObjectMarker::reflect(TypeBuilder<EachObjectMarker>&) {}
void PlaceholderProp::reflect(TypeBuilder<PlaceholderProp>&) {}
void PlaceholderProp1::reflect(TypeBuilder<PlaceholderProp1>&) {}

}  // namespace nb
