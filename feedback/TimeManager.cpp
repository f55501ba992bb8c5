/*
 * Offers slow-motion settings and methods by name through reflection; only the exit method acts,
 * on the engine's shared time scale.
 */
#include "feedback/TimeManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(TimeManager)

void TimeManager::reflect(TypeBuilder<TimeManager>& t) {
    t.field("slowdownFactor", &TimeManager::slowdownFactor)
        .field("slowdownLength", &TimeManager::slowdownLength)
        .method("DoSlowMotion", &TimeManager::doSlowMotion)
        .method("ExitSlowMotion", &TimeManager::exitSlowMotion);
}

void TimeManager::doSlowMotion() {}

// Sets 1 outright and restores no earlier scale, so repeated calls do no more than one.
void TimeManager::exitSlowMotion() { engine().time().setTimeScale(1.f); }

}  // namespace nb
