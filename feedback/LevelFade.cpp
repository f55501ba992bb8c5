/*
 * Turns the director's celebrating flag into the alpha of the image on the same object. While the
 * flag is up a timer runs and the alpha follows from it; once it drops, the timer resets and the
 * alpha steps down from wherever it stood. start() has to find the image first, because each
 * update ends in apply(), which dereferences the handle.
 */
#include "feedback/LevelFade.h"

#include <algorithm>

#include "director/GameDirector.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiImage.h"

namespace nb {

NB_DEFINE_COMPONENT(LevelFade)

void LevelFade::reflect(TypeBuilder<LevelFade>& t) {
    t.field("fadeOutStart", &LevelFade::fadeOutStart)
        .field("fadeOutTime", &LevelFade::fadeOutTime)
        .field("fadeInTime", &LevelFade::fadeInTime)
        .field("maxAlpha", &LevelFade::maxAlpha);
}

void LevelFade::start() {
    UiImage* image = gameObject().getComponent<UiImage>();
    if (!image) throw ContentError("LevelFade on \"" + gameObject().name + "\" needs an Image beside it");
    image_ = image;
    image->raycastTarget = false;
    alpha_ = 0.f;
    apply();
}

void LevelFade::update() {
    // Game time, as the director's delayed calls count it.
    const float dt = engine().time().deltaTime();
    if (GameDirector::state().celebrating) {
        since_ += dt;
        // With the defaults, 4.775 s gives (4.775 - 4.55) / 0.45 = 0.5, half of maxAlpha. A fade
        // time of zero becomes a step at fadeOutStart, not a division by zero.
        const float t = fadeOutTime > 0.f ? (since_ - fadeOutStart) / fadeOutTime : float(since_ >= fadeOutStart);
        alpha_ = std::clamp(t, 0.f, 1.f) * maxAlpha;
    } else {
        since_ = 0.f;
        if (alpha_ > 0.f) alpha_ = fadeInTime > 0.f ? std::max(alpha_ - dt / fadeInTime * maxAlpha, 0.f) : 0.f;
    }
    apply();
}

void LevelFade::apply() {
    UiImage& image = *image_;
    // Drawn only while it shows something.
    const bool shown = alpha_ > 0.f;
    if (image.enabled() != shown) image.setEnabled(shown);
    if (image.color.a != alpha_) image.color.a = alpha_;
}

}  // namespace nb
