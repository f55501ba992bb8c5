#pragma once
// Classes without behaviour that authored prototype content carries for their fields.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsTypes.h"

namespace nb {

// Where a figure's feet meet the ground: a downward probe's settings for the runner.
class GroundProbe : public Behaviour {
    NB_COMPONENT_NAMED(GroundProbe, "PlayerCenterOnGround")
public:
    Handle<GameObject> mainPlayer;
    RaycastHit hitInfo;  // the last probe's hit (run-time only)
    LayerMask ground;    // the layers that count as ground
    float distance = 0.25f;
};

// Holds a hostage figure; the target is authored for content that wants it.
class HostageHolder : public Behaviour {
    NB_COMPONENT_NAMED(HostageHolder, "HostageScript")
public:
    Handle<GameObject> target;
};

}  // namespace nb
