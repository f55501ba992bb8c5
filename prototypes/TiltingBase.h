#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// A base tilted by dragging across it during a run: horizontal pointer motion turns it about the world
// up axis, vertical motion about the world left axis, within a band of 40 degrees either way about x
// and y. A drag event that finds it outside the band snaps it back to 39 (or 321) degrees instead of
// turning it. Between drags it keeps whatever tilt the last drag left, even one past the band: only the
// next drag event brings it back.
class TiltingBase : public Behaviour {
    NB_COMPONENT_NAMED(TiltingBase, "RotateBaseCylinder")
public:
    static constexpr float kBand = 40.f;
    static constexpr float kSnapLow = 39.f;
    static constexpr float kSnapHigh = 321.f;

    float speed = 2.f;  // degrees per unit of pointer axis

    void onPointerDrag() override;

    static bool insideBand(float degrees) { return degrees <= kBand || degrees >= 360.f - kBand; }
    // Snaps an angle outside the band back into it; true when it did.
    bool snapIntoBand();
};

}  // namespace nb
