#pragma once
// The one place where the level pieces of this folder meet the director state and the game's shared
// services: whether a run is in progress, the level number, the facing point, the end-marker report,
// the destroy-effect request, the floating texts and the random generator. Pieces read and write the
// director through these functions only, so a change of the director touches this file alone.
#include <cstdint>
#include <string_view>

#include "director/GameDirector.h"
#include "feedback/FloatingText.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/math/Math.h"
#include "platform/services/Random.h"

namespace nb::director {

inline bool runInProgress() { return GameDirector::state().runInProgress; }
inline int32_t levelNumber() { return GameDirector::state().levelNumber; }
inline Vec3 facingPoint() { return GameDirector::state().facingPoint; }
inline void reportEndMarkerReached() { GameDirector::state().endMarkerReached = true; }

// A destruction announced for the destroy effect: the position first, then the request.
inline void requestDestroyEffect(Vec3 where) {
    DirectorState& s = GameDirector::state();
    s.destroyEffectPosition = where;
    s.destroyEffectRequested = true;
}
inline bool destroyEffectRequested() { return GameDirector::state().destroyEffectRequested; }
inline Vec3 destroyEffectPosition() { return GameDirector::state().destroyEffectPosition; }
inline void clearDestroyEffectRequest() { GameDirector::state().destroyEffectRequested = false; }

// A floating text in one of the authored styles at a world position.
inline void showFloatingText(FloatingTextStyle style, Vec3 worldPosition, std::string_view text) {
    FloatingText::instance->show(style, worldPosition, text);
}

// The engine's generator (seeded for repeatable runs); a fixed local one where a test runs without it.
inline Random& random(Engine& engine) {
    static Random fallback(1);
    return engine.services().random ? *engine.services().random : fallback;
}

}  // namespace nb::director
