/*
 * Adjusts a body's vertical velocity each frame by an extra share of world gravity, chosen by
 * whether it is falling or rising.
 */
#include "prototypes/JumpShaper.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "prototypes/WorldGravity.h"

namespace nb {

NB_DEFINE_COMPONENT(JumpShaper)

void JumpShaper::reflect(TypeBuilder<JumpShaper>& t) {
    t.field("fallMultiplier", &JumpShaper::fallMultiplier).field("lowJumpMultiflier", &JumpShaper::lowJumpMultiplier);
}

void JumpShaper::start() { body = gameObject().getComponent<Rigidbody>(); }

void JumpShaper::update() {
    Rigidbody& b = *body;
    const float g = worldGravity(engine()).y;
    const float dt = engine().time().deltaTime();
    Vec3 v = b.velocity();
    // One is subtracted because only the extra share is added: with gravity -10, multiplier 2.5
    // and 0.02 seconds, v.y changes by -0.3.
    if (v.y < 0.f) v += math::kUp * (g * (fallMultiplier - 1.f) * dt);
    else if (v.y > 0.f) v += math::kUp * (g * (lowJumpMultiplier - 1.f) * dt);
    b.setVelocity(v);
}

}  // namespace nb
