/*
 * Fetches the body and the two axis ids once at start, then turns the axes into two pushes on that
 * body in each update.
 */
#include "camera/FreeMoveCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(FreeMoveCamera)
void FreeMoveCamera::reflect(TypeBuilder<FreeMoveCamera>& t) {
    t.field("m_MovementForce", &FreeMoveCamera::force).field("m_RigidBody", &FreeMoveCamera::body);
}

Vec3 FreeMoveCamera::shapeInput(Vec3 v) {
    const float sq = glm::dot(v, v);
    // A zero vector has no direction and dividing by its length would give NaN, so a tiny input
    // comes back unchanged.
    if (sq < 1e-10f) return v;
    const float len = std::sqrt(sq);
    const float strength = std::min(1.f, len);
    // (0.5, 0, 0) becomes (0.25, 0, 0), while (1, 0, 1) has length 1.41 and becomes about (0.71,
    // 0, 0.71).
    return v / len * (strength * strength);
}

void FreeMoveCamera::start() {
    body = gameObject().getComponent<Rigidbody>();
    if (Input* input = engine().services().input) {
        horizontalAxis_ = input->axisId("Horizontal");
        verticalAxis_ = input->axisId("Vertical");
    }
}

void FreeMoveCamera::update() {
    const Input* input = engine().services().input;
    const Vec3 raw = input ? Vec3(input->getAxis(horizontalAxis_), 0.f, input->getAxis(verticalAxis_)) : Vec3(0.f);
    const Vec3 v = shapeInput(raw);
    Rigidbody& rb = *body;
    const Transform& rig = transform();
    rb.addForce(rig.forward() * (v.z * force));
    rb.addForce(rig.right() * (v.x * force));
}

}  // namespace nb
