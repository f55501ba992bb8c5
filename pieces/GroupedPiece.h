#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {
class TextMesh;
}

namespace nb {

// On every level number ball and grouped obstacle: faces the group's centre, turns its number label
// into its tag (the ball merges by comparing tags) and drops out of the group when asked.
class GroupedPiece : public Behaviour {
    NB_COMPONENT_NAMED(GroupedPiece, "GuardScript")
public:
    static constexpr float kRemoveDelay = 1.5f;

    bool detachRequested = false;  // set by the ball's contact rules; consumed by the next frame tick
    Vec3 groupCentre{0.f};         // parent's world position at start
    Handle<TextMesh> numberLabel;  // the piece's number label; empty for obstacles

    void start() override;
    void update() override;
};

}  // namespace nb
