#pragma once
// The one place where the level pieces of this folder meet the director state and the game's shared
// services: whether a run is in progress, the level number, the facing point, the end-marker report,
// the destroy-effect request, the floating texts and the random generator. Pieces read and write the
// director through these functions only, so a change of the director touches this file alone.
#include <cstdint>
#include <string_view>

#include "director/Player.h"
#include "feedback/FloatingText.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/math/Math.h"
#include "platform/services/Random.h"

namespace nb::director {

inline bool runInProgress() { return Player::m_IS_GAME_PLAYING; }
inline int32_t levelNumber() { return Player::m_LEVEL_INDEX; }
inline Vec3 facingPoint() { return Player::m_StartPosition; }
inline void reportEndMarkerReached() { Player::m_IsEndStarted = true; }

// A destruction announced for the destroy effect: the position first, then the request.
inline void requestDestroyEffect(Vec3 where) {
    Player::destroyEffectPosition = where;
    Player::is_DestroyEffectActivated = true;
}
inline bool destroyEffectRequested() { return Player::is_DestroyEffectActivated; }
inline Vec3 destroyEffectPosition() { return Player::destroyEffectPosition; }
inline void clearDestroyEffectRequest() { Player::is_DestroyEffectActivated = false; }

// A floating text in one of the authored styles at a world position.
inline void showFloatingText(int style, Vec3 worldPosition, std::string_view text) {
    FloatingText::instance->InitializeScriptableText(style, worldPosition, text);
}

// The engine's generator (seeded for repeatable runs); a fixed local one where a test runs without it.
inline Random& random(Engine& engine) {
    static Random fallback(1);
    return engine.services().random ? *engine.services().random : fallback;
}

}  // namespace nb::director
