#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Trails a target on every physics step: pulls the camera's position and Euler angles a fixed fraction
// of the way towards it. The offset lives in the target (the ball template's camera anchor).
class CameraFollow : public Behaviour {
    NB_COMPONENT(CameraFollow)
public:
    Handle<GameObject> fallbackPivot;  // followed when there is no target; its local offset is set here
    Handle<GameObject> target;         // main target, set by level set-up
    float smoothingRate = 2.f;         // fraction of the way per second

    void fixedUpdate() override;

    // Height and depth of the fallback pivot for a ball size value.
    static float pivotOffset(float ballSize);
};

}  // namespace nb
