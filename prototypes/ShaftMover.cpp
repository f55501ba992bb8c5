/*
 * Moves a shaft part towards one of two points, chosen anew each frame from the director's state.
 */
#include "prototypes/ShaftMover.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "prototypes/DirectorReads.h"

namespace nb {

NB_DEFINE_COMPONENT(ShaftMover)

void ShaftMover::reflect(TypeBuilder<ShaftMover>& t) {
    t.field("newPos", &ShaftMover::newPos)
        .field("defaultPos", &ShaftMover::defaultPos)
        .field("transitionSpeed", &ShaftMover::transitionSpeed);
}

void ShaftMover::start() {
    // start overwrites any authored newPos and defaultPos.
    defaultPos = transform().position();
    newPos = gameObject().name == kLeftPartName ? kLeftPoint : kPoint;
}

void ShaftMover::update() {
    const float t = engine().time().deltaTime() * transitionSpeed;
    const Vec3 target = director::runInProgress() && director::screenHeld() ? newPos : defaultPos;
    // Starts from the current position, so the glide slows near the target: t = 0.1 covers a tenth
    // of what is left.
    transform().setPosition(math::lerp(transform().position(), target, t));
}

}  // namespace nb
