#pragma once
// Announces a destruction at its own position for the destroy effect (DestroyEffectPlayer), once,
// `delay` seconds of game time after it starts, or when something enters its trigger volume if
// `onEnter` is set. For content that wants a burst at a spot: a collapsing wall, a scripted scene.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class DestructionAnnouncer : public Behaviour {
    NB_COMPONENT(DestructionAnnouncer)
public:
    float delay = 1.f;
    bool onEnter = false;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void announce();
    bool announced() const { return announced_; }

private:
    bool announced_ = false;
};

}  // namespace nb
