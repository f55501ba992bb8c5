#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsTypes.h"

namespace nb {

class LineRenderer;

// Fires a laser along the player's facing on every press: a line for one frame, the shot's sound, and a
// hit for a random amount (a critical 10000 one time in three) or a "miss" at the player.
class LaserAttack : public Behaviour {
    NB_COMPONENT_NAMED(LaserAttack, "Attack")
public:
    static constexpr float kRange = 50.f;
    static constexpr float kCriticalDamage = 10000.f;

    Handle<GameObject> laserStartPoint;  // the muzzle
    Handle<LineRenderer> lr;             // the object's own, found at start
    RaycastHit hit;                      // the latest shot's (run-time)
    LayerMask layerMask;                 // what the laser can hit

    void start() override;
    void update() override;
    // One shot, as a press fires it.
    Routine laser();
};

}  // namespace nb
