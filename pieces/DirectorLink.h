#pragma once
// The one place where the level pieces of this folder meet the director state and the game's shared
// services: whether a run is in progress, the level number, the facing point, the end-marker report,
// the destroy-effect request, the floating texts and the random generator. Pieces read and write the
// director through these functions only, so a change of the director touches this file alone (and the
// pieces need not include the director's header).
#include <cstdint>
#include <string_view>

#include "feedback/FloatingTextStyle.h"
#include "platform/math/Math.h"

namespace nb {
class Engine;
class Random;
}  // namespace nb

namespace nb::director {

bool runInProgress();
int32_t levelNumber();
Vec3 facingPoint();
void reportEndMarkerReached();

// A destruction announced for the destroy effect: the position first, then the request.
void requestDestroyEffect(Vec3 where);
bool destroyEffectRequested();
Vec3 destroyEffectPosition();
void clearDestroyEffectRequest();

// A floating text in one of the authored styles at a world position.
void showFloatingText(FloatingTextStyle style, Vec3 worldPosition, std::string_view text);

// The engine's generator (seeded for repeatable runs); a fixed local one where a test runs without it.
Random& random(Engine& engine);

}  // namespace nb::director
