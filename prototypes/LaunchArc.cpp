/*
 * Gives an arc's points a sideways bend in x, out over the first half and back over the second.
 * The list must already hold resolution + 1 points.
 */
#include "prototypes/LaunchArc.h"

#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(LaunchArc)

void LaunchArc::reflect(TypeBuilder<LaunchArc>& t) { t.base<LaunchArcBase>(); }

void LaunchArc::finishArc(std::vector<Vec3>& points) const {
    const int32_t half = resolution / 2;
    float x = 0.f;
    for (int32_t i = 0; i <= resolution; ++i) {
        points[size_t(i)].x = x;
        // With resolution 4, x runs 0, -kBend, -2 kBend, -kBend, 0.
        x += i < half ? -kBend : kBend;
    }
}

}  // namespace nb
