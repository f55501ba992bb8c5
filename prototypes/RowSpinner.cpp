/*
 * Turns the row a little each frame while flag is set, scaled by frame time: 90 degrees per second
 * over 0.02 seconds is 1.8 degrees.
 */
#include "prototypes/RowSpinner.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(RowSpinner)

void RowSpinner::reflect(TypeBuilder<RowSpinner>& t) {
    t.field("flag", &RowSpinner::flag).field("m_SpeedValue", &RowSpinner::speedValue);
}

void RowSpinner::update() {
    if (flag) transform().rotate(math::kUp, engine().time().deltaTime() * float(speedValue), Space::Self);
}

}  // namespace nb
