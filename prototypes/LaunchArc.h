#pragma once
#include "prototypes/LaunchArcBase.h"

namespace nb {

// A launch arc that bows sideways: its x runs out by kBend per point over the first half and back.
class LaunchArc final : public LaunchArcBase {
    NB_COMPONENT_NAMED(LaunchArc, "LaunchArcRenderer")
public:
    static constexpr float kBend = 0.05f;

protected:
    void finishArc(std::vector<Vec3>& points) const override;
};

}  // namespace nb
