/*
 * Each frame samples the movement axes into v and h, and the physics step turns the latest values
 * into a horizontal velocity. The yaw is applied first in that step, so the walk already follows
 * the new facing. Contacts are handled apart from both.
 */
#include "prototypes/ShooterMovement.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "prototypes/AudioManager.h"

namespace nb {

NB_DEFINE_COMPONENT(ShooterMovement)

void ShooterMovement::reflect(TypeBuilder<ShooterMovement>& t) {
    t.field("speed", &ShooterMovement::speed)
        .field("rotSpeed", &ShooterMovement::rotSpeed)
        .field("layerMask", &ShooterMovement::layerMask)
        .field("v", &ShooterMovement::v)
        .field("h", &ShooterMovement::h)
        .field("moveDir", &ShooterMovement::moveDir)
        .field("xRot", &ShooterMovement::xRot);
}

void ShooterMovement::start() { rb = gameObject().getComponent<Rigidbody>(); }

void ShooterMovement::update() {
    Input* in = engine().services().input;
    if (!in) return;
    v = in->getAxis(Axis::Vertical);
    h = in->getAxis(Axis::Horizontal);
}

void ShooterMovement::fixedUpdate() {
    Input* in = engine().services().input;
    const float mouseX = in ? in->getAxis(Axis::MouseX) : 0.f;
    xRot += mouseX * rotSpeed;
    // The rotation is rebuilt from the running total, so it replaces any pitch or roll the object
    // had. With rotSpeed 5, a pointer motion of 2 adds 10 degrees.
    transform().setRotation(math::angleAxis(xRot, math::kUp));
    moveDir = Vec3(h, 0.f, v);
    const Vec3 worldDir = transform().rotation() * moveDir;
    Rigidbody& body = *rb;
    const Vec3 walk = worldDir * speed;
    // An awake body still gets the zero walk, which stops its sideways slide.
    if (walk == Vec3(0.f) && body.isSleeping()) return;  // standing still: let it sleep
    body.setVelocity({walk.x, body.velocity().y, walk.z});
}

void ShooterMovement::onCollisionEnter(const Collision& c) {
    // A contact that carries no object is passed over before its layer is read.
    if (c.gameObject && c.gameObject->layer == layerMask)
        AudioManager::playShared(AudioManager::kContact, transform().position());
}

}  // namespace nb
