/*
 * Computes a projectile's flight as points and hands them to the line on the same object. awake
 * must come first, as it finds the line and takes gravity's size, by which the range is divided.
 * start then calls RenderArc, which fills the points through CalculateArcArray and
 * CalculateArchPoint and lets finishArc adjust them.
 */
#include "prototypes/LaunchArcBase.h"

#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/MeshRenderer.h"
#include "prototypes/WorldGravity.h"

namespace nb {

void LaunchArcBase::reflect(TypeBuilder<LaunchArcBase>& t) {
    t.field("velocity", &LaunchArcBase::velocity)
        .field("angle", &LaunchArcBase::angle)
        .field("resolution", &LaunchArcBase::resolution);
}

void LaunchArcBase::awake() {
    lr = gameObject().getComponent<LineRenderer>();
    g = std::fabs(worldGravity(engine()).y);
}

void LaunchArcBase::start() { RenderArc(); }

Vec3 LaunchArcBase::CalculateArchPoint(float t, float maxDistance) const {
    const float d = t * maxDistance;
    // At no distance the projectile is at the start, also when the speed is 0 (the formula's 0 / 0).
    if (d == 0.f) return Vec3(0.f);
    const float v = velocity;
    const float c = std::cos(radianAngle);
    const float y = d * std::tan(radianAngle) + (d * (d * g)) / (v * (v * -2.f) * c * c);
    return {0.f, y, d};
}

std::vector<Vec3> LaunchArcBase::CalculateArcArray() {
    if (resolution < 0) throw ContentError("a launch arc's resolution must not be negative");
    if (!(g > 0.f)) throw ContentError("a launch arc needs gravity: without it the flight has no end");
    std::vector<Vec3> points(size_t(resolution) + 1);
    // CalculateArchPoint reads radianAngle, so it must be set before the loop.
    radianAngle = angle * kDegreesToRadians;
    // The range over level ground: velocity 10, angle 45 and g 10 give 100 * 1 / 10 = 10 units.
    // Halfway, at d = 5, the height is 5 - 2.5 = 2.5.
    const float maxDistance = velocity * velocity * std::sin(2.f * radianAngle) / g;
    for (int32_t i = 0; i <= resolution; ++i) {
        // A resolution of 0 is the start point alone (and not 0 / 0).
        const float t = resolution > 0 ? float(i) / float(resolution) : 0.f;
        points[size_t(i)] = CalculateArchPoint(t, maxDistance);
    }
    finishArc(points);
    return points;
}

void LaunchArcBase::RenderArc() {
    LineRenderer& line = *lr;
    line.setPositions(CalculateArcArray());
}

}  // namespace nb
