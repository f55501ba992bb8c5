#include "pieces/EscaObstacleRotator.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(EscaObstacleRotator)

void EscaObstacleRotator::reflect(TypeBuilder<EscaObstacleRotator>&) {}

void EscaObstacleRotator::update() {
    // Scaled game time, so slow motion slows the swing too.
    const double t = engine().time().time();
    transform().setRotation(math::angleAxis(kSwingDegrees * float(std::sin(t)), math::kUp));
}

}  // namespace nb
