#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Rigidbody;

// A ball that jumps up again after every contact, under a gravity of its own instead of the world's:
// each contact that begins earns one upward impulse of `speed` at the next frame.
class BouncingBall : public Behaviour {
    NB_COMPONENT_NAMED(BouncingBall, "BallJumpConstant")
public:
    // Shared by every bouncing ball, units per second squared along up.
    static inline float globalGravity = -9.8f;

    Handle<Rigidbody> ball;  // the object's own body, looked up at start
    float speed = 0.f;       // the upward impulse after each contact
    float gravityScale = 1.f;
    bool isForce = false;  // a contact began; the next frame gives the impulse

    void start() override;
    void fixedUpdate() override;
    void update() override;
    void onCollisionEnter(const Collision& c) override;
};

}  // namespace nb
