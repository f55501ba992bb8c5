#pragma once
// Particles that clean themselves up: once the object has no parent it is removed 2 s later.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class DetachedParticles : public Behaviour {
    NB_COMPONENT_NAMED(DetachedParticles, "ParticleScript")
public:
    static constexpr float kRemoveAfter = 2.f;
    void update() override;
};

}  // namespace nb
