#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Explosion;

// A target's health: starts full, explodes the target and deactivates it when a decrease takes it to 0
// or below. A target that content activates again after its death is alive again with whatever health
// it had left (it is not refilled): the next damage that leaves it at 0 or below explodes it again.
class Health : public Behaviour {
    NB_COMPONENT_NAMED(Health, "Health")
public:
    float maxHealth = 100.f;
    float currentHealth = 0.f;    // run-time; maxHealth once started
    Handle<Explosion> explosion;  // the object's own, found at start
    bool dead = false;            // run-time: it has exploded and has not been activated since

    void start() override;
    void onEnable() override;
    void increaseHealth(float value);  // no upper limit
    void decreaseHealth(float value);
    void die();
};

}  // namespace nb
