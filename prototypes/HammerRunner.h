#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Animator;

// A runner character that breaks numbered boxes with its hammer. It only drives its animation
// controller's run / idle / hammer parameters; a hammer collider (tag "HAMMER") that begins touching a
// box (tag "BOX") takes kHammerDamage off the box. Reads whether a run is in progress.
class HammerRunner : public Behaviour {
    NB_COMPONENT_NAMED(HammerRunner, "PlayerController")
public:
    static constexpr int kHammerDamage = 5;

    Handle<Animator> animator;     // the animator of the same object, looked up at start
    bool hammerActivated = false;  // latched by the first box contact

    void start() override;
    void update() override;
    void onCollisionEnter(const Collision& c) override;
    void onCollisionExit(const Collision& c) override;

private:
    void runAgain();
    // Parameter ids, resolved once at start.
    int isIdle_ = -1, isRun_ = -1, isBehind_ = -1, isHammer_ = -1;
};

}  // namespace nb
