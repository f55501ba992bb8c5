#pragma once
// A particle effect that plays where a destruction was announced: on the first frame after the
// director state's destroy-effect request is raised, it moves to the announced position, starts its
// particle effect and clears the request. So it plays once per request, and with several of them in
// a scene only the first to run that frame plays. Its object needs a ParticleSystem (taken at start).
// Announce one with DestroyEffectPlayer::announce (position first, then the request).
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class ParticleSystem;

class DestroyEffectPlayer : public Behaviour {
    NB_COMPONENT_NAMED(DestroyEffectPlayer, "KV_DestroyEffect")
public:
    Handle<ParticleSystem> effect;  // the particle effect on the same object, taken at start

    static void announce(Vec3 worldPosition);

    void start() override;
    void update() override;
};

}  // namespace nb
