/*
 * Feeds frames of chosen length to a frame-rate readout and checks the text it writes, then checks
 * the way back from slow motion to normal time. In the readout tests the components are added
 * first, startPending() starts them, and each frame() call then supplies one frame time in
 * seconds. The fixture puts its own log into the engine's services, and the missing-label message
 * is looked for there.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "feedback/FramesPerSecond.h"
#include "feedback/TimeManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "platform/ui/Text.h"

namespace nb {
namespace {

class FramesPerSecondTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.setEcho(false);
        engine.services().log = &log;
    }
    // Declared before the engine, so it is destroyed after it and the pointer in the services
    // stays valid.
    Log log;
    Engine engine;
};

// The readout is the mean of the per-frame rates over a half-second window of game time.
TEST_F(FramesPerSecondTest, ShowsTheMeanRateOfEachWindow) {
    struct Case {
        const char* name;
        std::vector<double> frames;
        int closesOn;  // 1-based frame that closes the first window
        const char* text;
    };
    // Ten frames of 0.02 s and eight of 0.04 s last 0.52 s; after 17 frames it is only 0.48 s. The
    // mean of the rates is (10 x 50 + 8 x 25) / 18 = 38.89, while frames over time would give
    // 34.6.
    std::vector<double> mixed(10, 0.02);
    mixed.resize(18, 0.04);
    const Case cases[] = {
        {"steady 25 fps", std::vector<double>(13, 0.04), 13, "FPS 25.00"},
        {"50 then 25 fps", mixed, 18, "FPS 38.89"},
    };
    for (const Case& c : cases) {
        Engine e;
        e.services().log = &log;
        GameObject* o = e.createObject("fps");
        Text* label = o->addComponent<Text>();
        label->text = "authored";
        auto* fps = o->addComponent<FramesPerSecond>();
        e.startPending();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            e.frame(c.frames[i]);
            if (int(i) + 1 < c.closesOn) {
                EXPECT_EQ(label->text, "authored") << c.name << ", frame " << i + 1;
            }
        }
        EXPECT_EQ(label->text, c.text) << c.name;
        EXPECT_EQ(fps->framesInWindow, 0) << c.name;
        EXPECT_FLOAT_EQ(fps->windowTimeLeft, 0.5f) << c.name;
    }
}

TEST_F(FramesPerSecondTest, RateStaysInRealFramesPerSecondUnderSlowMotionAndPausedFramesAreSkipped) {
    GameObject* o = engine.createObject("fps");
    Text* label = o->addComponent<Text>();
    o->addComponent<FramesPerSecond>();
    engine.startPending();
    engine.time().setTimeScale(0.f);
    for (int i = 0; i < 5; ++i) engine.frame(0.02);
    // At scale 0.3 a 0.02 s frame is 0.006 s of game time, which taken alone would read as 166.67;
    // the readout must still say 1 / 0.02 = 50.
    engine.time().setTimeScale(0.3f);
    for (int i = 0; i < 84; ++i) engine.frame(0.02);  // 84 x 0.006 s of game time closes the window
    EXPECT_EQ(label->text, "FPS 50.00");
}

TEST_F(FramesPerSecondTest, WithoutALabelItSaysSoAndStops) {
    auto* fps = engine.createObject("fps")->addComponent<FramesPerSecond>();
    engine.startPending();
    engine.frame(1.0 / 60);
    EXPECT_TRUE(log.contains("FramesPerSecond needs a UI.Text component!"));
    EXPECT_FALSE(fps->enabled());
    EXPECT_EQ(fps->framesInWindow, 0);
}

TEST_F(FramesPerSecondTest, ExitSlowMotionRestoresNormalTime) {
    auto* tm = engine.createObject("time")->addComponent<TimeManager>();
    engine.time().setTimeScale(0.3f);
    tm->doSlowMotion();
    EXPECT_EQ(engine.time().timeScale(), 0.3f);
    tm->exitSlowMotion();
    EXPECT_EQ(engine.time().timeScale(), 1.f);
    EXPECT_EQ(tm->slowdownFactor, 0.05f);
    EXPECT_EQ(tm->slowdownLength, 2.f);
}

}  // namespace
}  // namespace nb
