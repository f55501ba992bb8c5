#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Rigidbody;

// The shooter's body: walks with the movement axes, turns with horizontal pointer motion, and plays the
// contact sound when it bumps into something on its contact layer.
//
// The walk is the body's horizontal velocity, so each step carries it its step's length and the solver
// stops it at what it meets (it slides along walls and shoves loose bodies). Placing the body by
// position instead would push it a step's length into a wall every step, faster than the solver pushes
// it out. Its vertical velocity stays its own: it falls and lands as any body.
class ShooterMovement : public Behaviour {
    NB_COMPONENT_NAMED(ShooterMovement, "PlayerMovement")
public:
    float speed = 5.f;
    float rotSpeed = 5.f;   // degrees of turn per unit of "Mouse X"
    int32_t layerMask = 8;  // one layer number (not a mask): contacts with it sound
    Handle<Rigidbody> rb;   // the object's own, found at start
    float v = 0.f, h = 0.f;
    Vec3 moveDir{0.f};
    float xRot = 0.f;  // accumulated yaw, degrees

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;
};

}  // namespace nb
