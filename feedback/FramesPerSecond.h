#pragma once
// A diagnostic frame-rate readout on a text label: the mean of the per-frame rates (in real framesInWindow
// per second) over windows of `updateInterval` seconds of game time.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Text;

class FramesPerSecond : public Behaviour {
    NB_COMPONENT(FramesPerSecond)
public:
    float updateInterval = 0.5f;
    float rateSum = 0.f;         // sum of the per-frame rates in the window
    int32_t framesInWindow = 0;  // frames counted in the window
    float windowTimeLeft = 0.f;  // game time left in the window

    void start() override;
    void update() override;

private:
    Handle<Text> label_;
};

}  // namespace nb
