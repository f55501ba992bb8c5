/*
 * Sums the rate of each running frame and writes the mean to the label when the window runs out,
 * then starts a new window; without a label the component switches itself off.
 */
#include "feedback/FramesPerSecond.h"

#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "platform/ui/Text.h"

namespace nb {

NB_DEFINE_COMPONENT(FramesPerSecond)

void FramesPerSecond::reflect(TypeBuilder<FramesPerSecond>& t) {
    t.field("updateInterval", &FramesPerSecond::updateInterval);
}

void FramesPerSecond::start() {
    label_ = gameObject().getComponent<Text>();
    if (!label_.get()) {
        engine().log().info("FramesPerSecond needs a UI.Text component!");
        setEnabled(false);
        return;
    }
    windowTimeLeft = updateInterval;
}

void FramesPerSecond::update() {
    const Time& time = engine().time();
    const float dt = time.deltaTime();
    // A paused frame (time scale 0) has no rate; counting it would make the mean NaN.
    if (dt <= 0.f) return;
    windowTimeLeft -= dt;
    // Dividing the scale by scaled time gives the real rate: at scale 0.5, a 1/60 s frame has dt
    // 1/120, and 0.5 x 120 = 60.
    rateSum += time.timeScale() / dt;
    ++framesInWindow;
    if (windowTimeLeft <= 0.f) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "FPS %.2f", double(rateSum / float(framesInWindow)));
        label_->setText(buf);
        windowTimeLeft = updateInterval;
        rateSum = 0.f;
        framesInWindow = 0;
    }
}

}  // namespace nb
