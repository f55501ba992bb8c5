/*
 * Keeps an object orbiting a centre that may itself move. Start places it at the authored radius;
 * each update then turns it about the axis and eases its distance toward the current radius.
 */
#include "prototypes/CirclingBody.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(CirclingBody)

void CirclingBody::reflect(TypeBuilder<CirclingBody>& t) {
    t.field("center", &CirclingBody::center)
        .field("axis", &CirclingBody::axis)
        .field("desiredPosition", &CirclingBody::desiredPosition)
        .field("radius", &CirclingBody::radius)
        .field("radiusSpeed", &CirclingBody::radiusSpeed)
        .field("rotationSpeed", &CirclingBody::rotationSpeed);
}

Vec3 CirclingBody::unitOrZero(Vec3 v) {
    const float len = glm::length(v);
    return len > 0.00001f ? v / len : Vec3(0.f);
}

void CirclingBody::start() {
    const Vec3 c = center->transform().position();
    transform().setPosition(c + unitOrZero(transform().position() - c) * radius);
    // The authored radius serves only for the placement above; from here the updates aim for
    // kRadius.
    radius = kRadius;
}

void CirclingBody::update() {
    const Vec3 c = center->transform().position();
    const float dt = engine().time().deltaTime();
    transform().rotateAround(c, axis, rotationSpeed * dt);
    const Vec3 p = transform().position();
    desiredPosition = c + unitOrZero(p - c) * radius;
    const Vec3 toward = desiredPosition - p;
    const float gap = glm::length(toward);
    const float step = radiusSpeed * dt;
    // The gap test avoids overshooting and a division by zero. With radiusSpeed 0.5 and a 0.02
    // second frame, the step is 0.01.
    transform().setPosition(gap <= step || gap <= 0.f ? desiredPosition : p + toward * (step / gap));
}

}  // namespace nb
