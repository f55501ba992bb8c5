/*
 * A drag event either corrects one out-of-band angle or turns the base by the pointer motion,
 * never both.
 */
#include "prototypes/TiltingBase.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "prototypes/DirectorReads.h"

namespace nb {

NB_DEFINE_COMPONENT(TiltingBase)

void TiltingBase::reflect(TypeBuilder<TiltingBase>& t) { t.field("speed", &TiltingBase::speed); }

bool TiltingBase::snapIntoBand() {
    const Vec3 e = transform().eulerAngles();
    // Angles are taken as 0 to 360, so 50 snaps to 39 and 300 to 321, each one degree inside the
    // band.
    auto snapped = [](float a) { return a < 180.f ? kSnapLow : kSnapHigh; };
    // Y is checked first and returns, so when both angles are out, x waits for the next drag
    // event.
    if (!insideBand(e.y)) {
        transform().setEulerAngles({e.x, snapped(e.y), e.z});
        return true;
    }
    if (!insideBand(e.x)) {
        transform().setEulerAngles({snapped(e.x), e.y, e.z});
        return true;
    }
    return false;
}

void TiltingBase::onPointerDrag() {
    if (!director::runInProgress()) return;
    Input* in = engine().services().input;
    if (!in) return;
    const float a = in->getAxis(Axis::MouseX) * speed;
    const float b = in->getAxis(Axis::MouseY) * speed;
    if (snapIntoBand()) return;
    const Vec3 at = transform().position();
    // Turning about its own position changes the facing and leaves the base in place.
    transform().rotateAround(at, math::kUp, a);
    transform().rotateAround(at, -math::kRight, b);
}

}  // namespace nb
