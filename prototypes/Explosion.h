#pragma once
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/physics/LayerMask.h"

namespace nb {

class AudioClip;
class Collider;

// A target's blast: an effect and the blast sound where it stands, and every body within reach pushed
// up and away, each with a figure over it.
class Explosion : public Behaviour {
    NB_COMPONENT_NAMED(Explosion, "Explosion")
public:
    static constexpr float kReach = 15.f;        // colliders gathered, all layers
    static constexpr float kForceRadius = 25.f;  // fall-off radius of the push
    static constexpr float kLift = 10.f;
    static constexpr float kStrengthPerKg = 20.f;
    static constexpr float kEffectLifetime = 2.f;

    Handle<GameObject> explosionEffect;        // a template
    LayerMask layerMask;                       // kept for content; the blast reaches every layer
    std::shared_ptr<AudioClip> explosionClip;  // kept for content; the blast plays the manager's sound 1

    void boom() { startExplosion(); }
    void startExplosion();

private:
    std::vector<Collider*> hits_;
};

}  // namespace nb
