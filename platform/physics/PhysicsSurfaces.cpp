// Friction and bounciness of contacts: each point takes the combined surfaces of the two colliders that
// touch there, so a body made of parts uses each part's own surface.

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>
#include <algorithm>

#include "platform/physics/Physics.h"

namespace nb {

namespace {
// Above this the solver misbehaves (the same cap the solver's own rule uses).
constexpr float kMaxFriction = 10.f;
}  // namespace

bool Physics::combineSurfaces(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                              const btCollisionObjectWrapper* w1, int, int index1) {
    const Collider* c0 = colliderAt(*w0->getCollisionObject(), index0 >= 0 ? index0 : w0->m_index);
    const Collider* c1 = colliderAt(*w1->getCollisionObject(), index1 >= 0 ? index1 : w1->m_index);
    if (!c0 || !c1) return false;
    const CombinedMaterial m = combineMaterials(c0->material(), c1->material());
    cp.m_combinedFriction = std::clamp(m.friction, 0.f, kMaxFriction);
    cp.m_combinedRestitution = std::clamp(m.bounciness, 0.f, 1.f);
    return true;
}

}  // namespace nb
