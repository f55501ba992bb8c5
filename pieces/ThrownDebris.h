#pragma once
// Debris thrown when it is created: when it starts, its rigid body (on the same object) gets an
// impulse of (k, 75, 0) in world space, k a random whole number from -20 to 19.
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Rigidbody;

class ThrownDebris : public Behaviour {
    NB_COMPONENT_NAMED(ThrownDebris, "DestroyEffect")
public:
    static constexpr int kSidewaysMin = -20;  // inclusive
    static constexpr int kSidewaysEnd = 20;   // exclusive
    static constexpr float kUpwards = 75.f;

    Handle<Rigidbody> body;  // taken at start
    Vec3 torque{0.f};        // authored, not used

    void start() override;
};

}  // namespace nb
