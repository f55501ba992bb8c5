#include "feedback/Register.h"

#include "feedback/FloatingText.h"
#include "feedback/FloatingTextComponent.h"
#include "feedback/FramesPerSecond.h"
#include "feedback/TimeManager.h"
#include "platform/core/Reflect.h"

namespace nb {

void registerFeedbackComponents(ComponentRegistry& r) {
    r.add<FloatingText>();
    r.add<FloatingTextComponent>();
    r.add<FramesPerSecond>();
    r.add<TimeManager>();
}

}  // namespace nb
