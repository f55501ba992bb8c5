#pragma once
// A fade between a completed level and the next instead of a hard cut: the image beside this behaviour
// (a full-screen colour in a canvas above the rest) darkens over the last moments before the next level
// is built, and lifts once it is there. It never takes a press.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class UiImage;  // the interface image, platform/ui/UiImage.h

class LevelFade : public Behaviour {
    NB_COMPONENT(LevelFade)
public:
    // The director shows "CLEAR!" 4 s after it sees the finish and builds the next level 1 s later.
    float fadeOutStart = 4.55f;  // seconds of game time after the finish is seen
    float fadeOutTime = 0.45f;
    float fadeInTime = 0.45f;
    float maxAlpha = 1.f;

    float alpha() const { return alpha_; }

    void start() override;
    void update() override;

private:
    void apply();
    Handle<UiImage> image_;
    float since_ = 0.f;  // game time since the finish was seen
    float alpha_ = 0.f;
};

}  // namespace nb
