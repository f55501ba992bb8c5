/*
 * Thin forwarding functions over the director's single shared state, the floating-text instance
 * and the engine's random service. The destroy-effect request is a one-place mailbox: one side
 * fills it, the other polls and clears it.
 */
#include "pieces/DirectorLink.h"

#include "director/GameDirector.h"
#include "feedback/FloatingText.h"
#include "platform/core/Engine.h"
#include "platform/services/Random.h"

namespace nb::director {

bool runInProgress() { return GameDirector::state().runInProgress; }
int32_t levelNumber() { return GameDirector::state().levelNumber; }
Vec3 facingPoint() { return GameDirector::state().facingPoint; }
void reportEndMarkerReached() { GameDirector::state().endMarkerReached = true; }

void requestDestroyEffect(Vec3 where) {
    DirectorState& s = GameDirector::state();
    // A second request before the first is cleared overwrites its position, so only the later spot
    // remains.
    s.destroyEffectPosition = where;
    s.destroyEffectRequested = true;
}
bool destroyEffectRequested() { return GameDirector::state().destroyEffectRequested; }
Vec3 destroyEffectPosition() { return GameDirector::state().destroyEffectPosition; }
void clearDestroyEffectRequest() { GameDirector::state().destroyEffectRequested = false; }

void showFloatingText(FloatingTextStyle style, Vec3 worldPosition, std::string_view text) {
    FloatingText::instance->show(style, worldPosition, text);
}

Random& random(Engine& engine) {
    // Static, so its sequence carries on from call to call instead of restarting at the same
    // number.
    static Random fallback(1);
    return engine.services().random ? *engine.services().random : fallback;
}

}  // namespace nb::director
