#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

class LineRenderer;

// Draws the flight of a projectile thrown at `velocity` and `angle` degrees of elevation as a line of
// `resolution` + 1 points in the line's own y-z plane (z is the throwing direction), under the
// world's gravity. The two arc classes differ only in how they finish the points (finishArc).
class LaunchArcBase : public Behaviour {
public:
    static void reflect(TypeBuilder<LaunchArcBase>& t);
    static constexpr float kDegreesToRadians = 0.017453292f;

    Handle<LineRenderer> lr;  // the line of the same object, looked up when created
    float velocity = 0.f;     // units per second
    float angle = 0.f;        // degrees above the horizontal
    int32_t resolution = 10;  // segments
    float g = 0.f;            // gravity's size, taken when created
    float radianAngle = 0.f;

    void awake() override;
    void start() override;

    // Height of the flight after t (0..1) of maxDistance, as the point (0, y, d).
    Vec3 CalculateArchPoint(float t, float maxDistance) const;
    // The arc's points; fails (ContentError) on a negative resolution or without gravity.
    std::vector<Vec3> CalculateArcArray();
    // Hands the points to the line.
    void RenderArc();

protected:
    LaunchArcBase() = default;
    virtual void finishArc(std::vector<Vec3>& points) const = 0;
};

}  // namespace nb
