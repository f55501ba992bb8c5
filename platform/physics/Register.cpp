/*
 * Passes each physics component type to the caller's registry through its own add call, the body
 * before the colliders.
 */
#include "platform/physics/Register.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

void registerPhysicsComponents(ComponentRegistry& r) {
    r.add<Rigidbody>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
}

}  // namespace nb
