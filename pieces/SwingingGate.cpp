#include "pieces/SwingingGate.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(SwingingGate)

void SwingingGate::reflect(TypeBuilder<SwingingGate>&) {}

void SwingingGate::update() {
    // Scaled game time, so slow motion slows the swing too.
    const double t = engine().time().time();
    transform().setRotation(math::angleAxis(kSwingDegrees * float(std::sin(t)), math::kUp));
}

}  // namespace nb
