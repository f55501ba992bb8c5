#pragma once
#include <cstdint>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/time/Routine.h"

namespace nb {

class Collider;
struct Collision;
class Engine;

// Game logic attached to an object. Every handler is optional; a handler left as the base's empty one
// takes its behaviour off that phase's list after its first call, so empty steps cost nothing.
class Behaviour : public Component {
public:
    enum Hook : uint32_t {
        kUpdate = 1u << 0,
        kFixedUpdate = 1u << 1,
        kLateUpdate = 1u << 2,
    };

    virtual void start() {}
    virtual void update() { hooks_ &= ~kUpdate; }
    virtual void fixedUpdate() { hooks_ &= ~kFixedUpdate; }
    virtual void lateUpdate() { hooks_ &= ~kLateUpdate; }

    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onPointerDown() {}
    virtual void onPointerDrag() {}
    virtual void onPointerUp() {}

    bool started() const { return started_; }
    bool wants(Hook h) const { return (hooks_ & h) != 0; }

    // Timed routines, owned by this behaviour; they end when its object is destroyed or deactivated.
    uint32_t startRoutine(Routine r);
    void stopRoutine(uint32_t id);
    void stopAllRoutines();

    // Delayed calls by registered method name, in game time.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float rate);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

protected:
    Behaviour() { isBehaviour_ = true; }
    Engine& engine() const;

private:
    friend class Engine;
    uint32_t hooks_ = kUpdate | kFixedUpdate | kLateUpdate;
    bool started_ = false;
    bool startQueued_ = false;
    int32_t listIndex_[3] = {-1, -1, -1};  // place in the engine's update / fixed / late lists
};

}  // namespace nb
