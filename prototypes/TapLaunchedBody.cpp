/*
 * A press looks up the body, pushes it once and turns its gravity on.
 */
#include "prototypes/TapLaunchedBody.h"

#include "platform/core/ContentError.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(TapLaunchedBody)

void TapLaunchedBody::reflect(TypeBuilder<TapLaunchedBody>&) {}

void TapLaunchedBody::onPointerDown() {
    auto* body = gameObject().getComponent<Rigidbody>();
    if (!body) throw ContentError("a tap-launched body needs a Rigidbody");
    // Nothing here blocks a second tap, which adds the same force along wherever up points by
    // then.
    body->addForce(transform().up() * kLaunchForce, ForceMode::Force);
    body->setUseGravity(true);
}

}  // namespace nb
