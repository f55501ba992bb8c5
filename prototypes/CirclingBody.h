#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// Circles a centre about an axis at a fixed distance: it is put on the authored radius at start and
// then drawn to kRadius, at most radiusSpeed per second, while it turns rotationSpeed degrees per
// second. The centre is read every frame, so a moving centre is followed.
class CirclingBody : public Behaviour {
    NB_COMPONENT_NAMED(CirclingBody, "RoundScript")
public:
    static constexpr float kRadius = 2.f;  // the distance kept once circling

    Handle<GameObject> center;
    Vec3 axis{0.f, 1.f, 0.f};
    Vec3 desiredPosition{0.f};  // working value: the nearest point on the circle
    float radius = 2.f;
    float radiusSpeed = 0.5f;
    float rotationSpeed = 80.f;

    void start() override;
    void update() override;

    // v / |v|, or zero when |v| <= 0.00001 (a body on the centre stays there).
    static Vec3 unitOrZero(Vec3 v);
};

}  // namespace nb
