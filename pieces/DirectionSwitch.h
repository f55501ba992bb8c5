#pragma once
// Shows its collider and first child only while it moves towards -x: after every frame's steps it
// compares its world x with the previous frame's; moving towards +x switches both off, towards -x on,
// no motion leaves them as they are. The first comparison is against x = 0. Collider and child are
// taken when it starts; a missing child is a content error (the collider is switched all the same).
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class DirectionSwitch : public Behaviour {
    NB_COMPONENT_NAMED(DirectionSwitch, "FeverDirection")
public:
    Vec3 lastPosition{0.f};  // x: world x of the previous frame (y, z unused)
    Vec3 nextPosition{0.f};  // x: world x of this frame (y, z unused)
    Handle<Collider> switchedCollider;
    Handle<GameObject> switchedChild;

    void start() override;
    void lateUpdate() override;

private:
    void show(bool on);
};

}  // namespace nb
