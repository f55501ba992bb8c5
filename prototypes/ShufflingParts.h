#pragma once
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// Parts that shuffle in one-second phases: in the spread phase all glide half a unit along -x; in the
// return phase they step back one at a time, in order, at most one part a frame.
class ShufflingParts : public Behaviour {
    NB_COMPONENT_NAMED(ShufflingParts, "PlayerMeshDynamic")
public:
    static constexpr float kPhaseSeconds = 1.f;
    static constexpr float kStepSeconds = 0.01f;
    static constexpr float kSpread = 0.5f;

    std::vector<Handle<GameObject>> parts;
    std::vector<Vec3> defaultPos;  // each part's world position at start
    std::vector<Vec3> newPos;      // and half a unit along -x
    float transitionSpeed = 0.f;
    float secondsCount = 0.f;
    float leftCount = 0.f;
    bool left = false;  // false: spread phase, true: return phase
    int32_t count = 0;  // the next part to step back

    void start() override;
    void update() override;
};

}  // namespace nb
