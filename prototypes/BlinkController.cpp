/*
 * Closes and opens the eyes with two cooperating parts: a routine that raises a blink request on a
 * timer, and a per-frame update that turns the request into a blend shape weight. They share blink
 * and blinkProgress. The update keeps writing after the request is gone, until the weight is down
 * to 1 or less, so a blink is not cut off half closed.
 */
#include "prototypes/BlinkController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "prototypes/GameRandom.h"

namespace nb {

NB_DEFINE_COMPONENT(BlinkController)

void BlinkController::reflect(TypeBuilder<BlinkController>& t) {
    t.field("speed", &BlinkController::speed)
        .field("frequency", &BlinkController::frequency)
        .field("multiBlinking", &BlinkController::multiBlinking)
        .field("randomValues", &BlinkController::randomValues)
        .field("blinkProgress", &BlinkController::blinkProgress)
        .field("blink", &BlinkController::blink)
        .field("blinkCount", &BlinkController::blinkCount);
}

void BlinkController::start() {
    mesh = gameObject().getComponent<SkinnedMeshRenderer>();
    if (!mesh) throw ContentError("a blinking object needs a SkinnedMeshRenderer");
    if (!mesh->mesh || mesh->mesh->blendShapes().empty())
        throw ContentError("the blinking mesh has no blend shape to close the eyes with");
    startRoutine(blinkRoutine());
    if (randomValues) {
        Random& rng = gameRandom(engine());
        frequency = rng.range(1.5f, 2.f);
        speed = rng.range(10.f, 13.f);
    }
}

Routine BlinkController::blinkRoutine() {
    // One routine re-arms for good, instead of a new run per blink: the same cycle without a growing
    // chain of routines.
    for (;;) {
        // The wait is read afresh on each pass. With multiBlinking the full cycle is frequency
        // plus 2 seconds, so 4 at the default.
        co_await seconds(frequency);
        blinkProgress = 100.f;
        blink = true;
        ++blinkCount;
        if (multiBlinking) {
            co_await seconds(kMultiBlinkSeconds);
            blink = false;
        }
    }
}

void BlinkController::update() {
    if (!blink && blinkProgress <= 1.f) return;
    const double t = engine().time().time();
    // The clamp holds the eyes shut for the half of the wave where the sine is positive: a sine of
    // 0.5 gives 150, held to 100, while -0.5 gives 50.
    const float w = std::clamp(float(100.0 + 100.0 * std::sin(t * double(speed))), -1.f, 100.f);
    blinkProgress = w;
    mesh->setBlendShapeWeight(kBlinkShape, w);
    // A single blink needs the request for one frame only; from then on blinkProgress above 1
    // keeps it going.
    if (!multiBlinking) blink = false;
}

}  // namespace nb
