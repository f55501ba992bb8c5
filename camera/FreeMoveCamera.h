#pragma once
// Flies a camera rig (a scene object with a rigid body) with the movement axes, for looking at content
// outside play: every frame the input (Horizontal, 0, Vertical) keeps its direction and takes the
// square of its length, capped at 1, as its strength (fine control near the centre, a diagonal no
// stronger than straight), and pushes the body along the rig's forward and right directions by that
// times `force`. The physics engine supplies the inertia and the drag. Keys, a game pad's left stick
// and the on-screen touch stick all feed those axes.
//
// The push is a force for the next physics step, added once per rendered frame: the push per second
// grows with the frame rate.
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class Rigidbody;

class FreeMoveCamera : public Behaviour {
    NB_COMPONENT_NAMED(FreeMoveCamera, "CameraMove")
public:
    float force = 0.f;       // per unit of shaped input
    Handle<Rigidbody> body;  // taken at start

    // The shaped input for a raw (horizontal, 0, vertical) vector.
    static Vec3 shapeInput(Vec3 raw);

    void start() override;
    void update() override;

private:
    int horizontalAxis_ = -1, verticalAxis_ = -1;
};

}  // namespace nb
