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
    timeleft = updateInterval;
}

void FramesPerSecond::update() {
    const Time& time = engine().time();
    const float dt = time.deltaTime();
    // A paused frame (time scale 0) has no rate; counting it would make the mean NaN.
    if (dt <= 0.f) return;
    timeleft -= dt;
    accum += time.timeScale() / dt;
    ++frames;
    if (timeleft <= 0.f) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "FPS %.2f", double(accum / float(frames)));
        label_->setText(buf);
        timeleft = updateInterval;
        accum = 0.f;
        frames = 0;
    }
}

}  // namespace nb
