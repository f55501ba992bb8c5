#include "camera/CameraFollow.h"

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(CameraFollow)

void CameraFollow::reflect(TypeBuilder<CameraFollow>& t) {
    t.field("objectToFollow", &CameraFollow::fallbackPivot)
        .field("m_SecondObjectToFollow", &CameraFollow::target)
        .field("speed", &CameraFollow::smoothingRate);
}

float CameraFollow::pivotOffset(float s) {
    if (s <= 1.f) return 8.f;
    if (s <= 1.5f) return 8.5f;
    if (s <= 2.f) return 9.f;
    if (s <= 2.5f) return 9.5f;
    if (s <= 3.f) return 10.f;
    if (s <= 3.5f) return 10.5f;
    if (s <= 4.f) return 11.f;
    return 11.5f;  // also catches NaN, like any value above 4
}

void CameraFollow::fixedUpdate() {
    GameObject* followed = target.get();
    if (!followed) {
        followed = fallbackPivot.get();
        if (!followed) return;
        // The fallback pivot sits up and back from its parent by an amount set by the ball size.
        Transform& pivot = followed->transform();
        const float c = pivotOffset(GameDirector::state().ballSize);
        pivot.setLocalPosition(Vec3(pivot.localPosition().x, c, -c));
    }

    // Inside a physics step deltaTime is the step length.
    const float t = smoothingRate * engine().time().deltaTime();
    Transform& self = transform();
    const Transform& goal = followed->transform();

    const Vec3 a = self.eulerAngles();
    const Vec3 b = goal.eulerAngles();
    self.setEulerAngles(Vec3(math::lerpAngle(a.x, b.x, t), math::lerpAngle(a.y, b.y, t), math::lerpAngle(a.z, b.z, t)));

    const Vec3 p = self.position();
    self.setPosition(math::lerp(p, goal.position(), t));
}

}  // namespace nb
