/*
 * Ends the arc at point 9 by overwriting its tail.
 */
#include "prototypes/VerticalLaunchArc.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(VerticalLaunchArc)

void VerticalLaunchArc::reflect(TypeBuilder<VerticalLaunchArc>& t) { t.base<LaunchArcBase>(); }

void VerticalLaunchArc::finishArc(std::vector<Vec3>& points) const {
    // With resolution 12, points 10 to 12 copy point 9; at 9 or less nothing changes.
    if (resolution < kLastDrawn) return;
    for (int32_t i = kLastDrawn + 1; i <= resolution; ++i) points[size_t(i)] = points[size_t(kLastDrawn)];
}

}  // namespace nb
