#pragma once

namespace nb {

class ComponentRegistry;

// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider.
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace nb
