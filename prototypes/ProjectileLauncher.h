#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Fires a copy of a projectile template forward on every press of the primary pointer: one unit in
// front of the launcher, pushed with `force` for one physics step, removed kLifetime seconds later.
class ProjectileLauncher : public Behaviour {
    NB_COMPONENT_NAMED(ProjectileLauncher, "FireObject")
public:
    static constexpr float kLifetime = 5.f;

    Handle<GameObject> projectile;  // a template with a rigid body
    float force = 1.f;

    void update() override;
    // One shot, as a press fires it; returns the copy.
    GameObject* fire();
};

}  // namespace nb
