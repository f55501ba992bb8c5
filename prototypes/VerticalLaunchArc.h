#pragma once
#include "prototypes/LaunchArcBase.h"

namespace nb {

// A launch arc in one plane that stops at its tenth point: the points after it repeat it.
class VerticalLaunchArc final : public LaunchArcBase {
    NB_COMPONENT_NAMED(VerticalLaunchArc, "LaunchVerticalArcRenderer")
public:
    static constexpr int32_t kLastDrawn = 9;

protected:
    void finishArc(std::vector<Vec3>& points) const override;
};

}  // namespace nb
