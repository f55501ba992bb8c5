// Named axes fed by keys, game pads and the on-screen touch stick, and their definitions in content.

#include <gtest/gtest.h>
#include <string>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/input/InputAxes.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchStick.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace nb {
namespace {

// Drives the input system through an engine, one simulated 1/60 second frame at a time, and checks
// what its named axes report. Events go into the input's queue and show up in an axis once a frame
// has run. Keys, pad controls and the touch stick each feed their own part of an axis, and the
// part with the greatest magnitude is the one read. The second half builds a real canvas with a
// stick on it, so finger presses travel through the UI before they reach the same axes. The
// content tests load axis definitions from JSON and check the error text for bad ones.
class AxesTest : public ::testing::Test {
protected:
    AxesTest() { engine.addSystem(&input); }
    void frame() { engine.frame(1.0 / 60); }
    // A pad value is only queued here, so the frame is what makes it readable. The value then
    // holds until another event for the same control replaces it, which lets later steps rely on a
    // stick that is still deflected.
    void pad(PadControl c, float v) {
        input.queue().queuePad(c, v);
        frame();
    }
    Engine engine;
    // Built from the engine, so it has to be declared after it.
    Input input{engine};
};

TEST_F(AxesTest, PadSticksFeedTheBuiltInAxesThroughADeadZone) {
    // The dead zone is 0.15 and the rest of the travel is stretched back to the full range: 0.575
    // gives (0.575 - 0.15) / 0.85 = 0.5. At exactly 0.15 the axis is still zero, and the sign
    // carries through.
    const struct {
        float stick;
        float axis;
    } cases[] = {{0.f, 0.f}, {0.1f, 0.f}, {0.15f, 0.f}, {0.575f, 0.5f}, {1.f, 1.f}, {-1.f, -1.f}, {-0.575f, -0.5f}};
    for (const auto& c : cases) {
        pad(PadControl::LeftX, c.stick);
        EXPECT_NEAR(input.getAxis(Axis::Horizontal), c.axis, 1e-5f) << "stick " << c.stick;
        EXPECT_NEAR(input.getAxisRaw(Axis::Horizontal), c.axis, 1e-5f) << "raw follows the stick at once";
        EXPECT_EQ(input.getAxis(Axis::Vertical), 0.f);
    }
    pad(PadControl::LeftY, 1.f);
    EXPECT_EQ(input.getAxis("Vertical"), 1.f);
    pad(PadControl::RightX, 1.f);  // the right stick is nobody's by default
    EXPECT_EQ(input.getAxis("Mouse X"), 0.f);
}

TEST_F(AxesTest, TheStrongestPartWinsAndEachPartLetsGoOnItsOwn) {
    // An id looked up once by name can stand in for the name in later calls.
    const int h = input.axisId("Horizontal");
    pad(PadControl::LeftX, -0.575f);  // -0.5 after the dead zone
    input.queue().queueKeyDown(Key::Right);
    frame();
    EXPECT_EQ(input.getAxisRaw(h), 1.f) << "the key outweighs the half-deflected stick";
    // The raw value jumps to 1 on the first frame, but the smoothed key part has barely started to
    // climb, so the stick's 0.5 is still the larger magnitude.
    EXPECT_NEAR(input.getAxis(h), -0.5f, 1e-5f) << "the eased key part is still small";
    // Thirty frames are half a second, long enough for the eased key to reach exactly 1.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(input.getAxis(h), 1.f);
    input.setTouchAxis(h, -0.8f);
    EXPECT_EQ(input.getAxis(h), 1.f) << "the full key outweighs the touch stick";
    // The touch part has to be cleared before the key goes up: at -0.8 it would outweigh the
    // stick's -0.5 in the last check.
    input.setTouchAxis(h, 0.f);
    input.queue().queueKeyUp(Key::Right);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(input.getAxis(h), -0.5f, 1e-5f) << "back to the stick alone";
    // A number that matches no axis reads as zero, whereas an unknown name passed to getAxis
    // throws.
    input.setTouchAxis(99, 1.f);  // a bad id is ignored
    EXPECT_EQ(input.getAxis(99), 0.f);
}

TEST_F(AxesTest, ContentRedefinesAxesAndAddsItsOwn) {
    auto* axes = engine.createTemplateObject("t")->addComponent<InputAxes>();
    test::DirLoadContext ctx(engine, ".", "scene.json");
    // Reading the fields only fills the component; the input's axes change when apply() runs
    // below. Key names are accepted in either case, as "L" and "j" show.
    test::readFields(*axes, Json::parse(R"({"axes": [
        {"name": "Horizontal", "positive": ["L"], "negative": ["j"], "smooth": false},
        {"name": "Lift", "positive": ["e"], "negative": ["q"], "pad": "RightTrigger", "deadZone": 0}
    ]})"),
                     ctx);
    const int before = input.axisId("Horizontal");
    axes->apply();
    EXPECT_EQ(input.axisId("Horizontal"), before) << "a redefined axis keeps its id";
    const int lift = input.axisId("Lift");
    // The four built-in axes come first, so an added one gets id 4 or higher.
    ASSERT_GE(lift, 4);

    input.queue().queueKeyDown(Key::Right);
    frame();
    EXPECT_EQ(input.getAxis(Axis::Horizontal), 0.f) << "the arrow key is no longer part of it";
    EXPECT_EQ(input.getAxis(Axis::Vertical), 0.f);
    input.queue().queueKeyDown(Key::L);
    frame();
    EXPECT_EQ(input.getAxis(Axis::Horizontal), 1.f) << "smooth off: the key jumps to full";
    EXPECT_EQ(input.getAxis(Axis::Vertical), 0.f);
    // The stick goes to full while L is still down. Once the key is released, a stick still bound
    // to the axis would show up as 1.
    pad(PadControl::LeftX, 1.f);
    input.queue().queueKeyUp(Key::L);
    frame();
    EXPECT_EQ(input.getAxis(Axis::Horizontal), 0.f) << "nor is the left stick";
    // With a dead zone of 0 the trigger passes through unscaled. A zone of 0.15 would turn 0.4
    // into about 0.29.
    pad(PadControl::RightTrigger, 0.4f);
    EXPECT_FLOAT_EQ(input.getAxis(lift), 0.4f);
    // The trigger stays at 0.4 while Q eases towards -1, so the key wins once its magnitude is the
    // greater.
    input.queue().queueKeyDown(Key::Q);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(input.getAxis(lift), -1.f);

    input.resetAxes();
    // Looking up an id reports a missing axis as -1, so callers can probe for a name without
    // catching anything.
    EXPECT_EQ(input.axisId("Lift"), -1);
    try {
        input.getAxis("Lift");
        FAIL() << "an unknown axis is a content error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("Horizontal, Vertical, Mouse X, Mouse Y"), std::string::npos);
    }
}

TEST_F(AxesTest, BadAxisContentNamesItsPlace) {
    auto* axes = engine.createTemplateObject("t")->addComponent<InputAxes>();
    // Each message holds the JSON path down to the faulty element, so an author can find the one
    // bad key in a long list.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"axes": [{"name": "Lift", "positive": ["e", "hyperspace"]}]})",
         "scene.json at .axes[0].positive[1]: unknown key \"hyperspace\""},
        {R"({"axes": [{"name": "Lift", "pad": "leftz"}]})", "scene.json at .axes[0].pad: unknown game-pad control"},
        {R"({"axes": [{"name": "Lift", "negative": [3]}]})", "at .axes[0].negative[0]: expected a key name"},
    };
    for (const auto& c : cases) {
        test::DirLoadContext ctx(engine, ".", "scene.json");
        try {
            test::readFields(*axes, Json::parse(c.json), ctx);
            // ADD_FAILURE lets the loop go on to the other cases, where FAIL would leave the test
            // at once.
            ADD_FAILURE() << c.json << " loaded";
        } catch (const ContentLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(input.defineAxis({}), ContentError) << "an axis needs a name";
}

TEST(PadScript, PadLinesPlayAndBadOnesAreRefused) {
    Engine engine;
    Input input{engine};
    engine.addSystem(&input);
    // The leading number is the frame on which the line plays, counting from 1, so the first frame
    // below leaves both controls untouched. Control names match in any case.
    auto script = ScriptedInputSource::fromString("2 pad leftx 0.5\n3 pad RIGHTTRIGGER 1\n");
    input.addSource(script);
    engine.frame(1.0 / 60);
    EXPECT_EQ(input.padValue(PadControl::LeftX), 0.f);
    engine.frame(1.0 / 60);
    EXPECT_EQ(input.padValue(PadControl::LeftX), 0.5f);
    engine.frame(1.0 / 60);
    EXPECT_EQ(input.padValue(PadControl::RightTrigger), 1.f);
    // In turn: no value, an unknown control, a value out of range and a value that is not a
    // number. All are refused while the script is parsed, before any frame runs.
    for (const char* bad : {"1 pad leftx", "1 pad stick 0.5", "1 pad leftx 2", "1 pad leftx fast"})
        EXPECT_THROW(ScriptedInputSource::fromString(bad), ContentLoadError) << bad;
}

// ---- the on-screen stick --------------------------------------------------------------------------------

class TouchStickTest : public ::testing::Test {
protected:
    // The screen size is global, so the old one is kept here and put back by the destructor;
    // otherwise later tests would run at this size.
    TouchStickTest() : savedW_(Screen::width()), savedH_(Screen::height()) {
        Screen::set(780, 1688);  // twice the reference: a canvas unit is 2 pixels
        log_.setEcho(false);
        engine_.services().log = &log_;
        GameObject* canvas = engine_.createObject("canvas");
        canvas->addComponent<Canvas>();
        // The stick: 200 x 200 canvas units at the lower left, centre (150, 150) = pixels (300, 300).
        GameObject* base = engine_.createObject("stick", &canvas->transform());
        auto* r = base->addComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0.f, 0.f};
        r->sizeDelta = {200, 200};
        r->anchoredPosition = {150, 150};
        base->addComponent<UiImage>();
        GameObject* knob = engine_.createObject("knob", &base->transform());
        knob_ = knob->addComponent<RectTransform>();
        knob_->sizeDelta = {80, 80};
        knob->addComponent<UiImage>();
        stick_ = base->addComponent<TouchStick>();
        stick_->radius = 50.f;  // 100 pixels
        stick_->knob = knob_;
        engine_.addSystems({&input_, &ui_});  // the UI's beginFrame runs after the input's
        engine_.startPending();
        engine_.frame(1.0 / 60);
    }
    ~TouchStickTest() override {
        // Objects go while the input and UI systems still exist, since a stick that shuts down has
        // to let go of its axes. Left to member destruction, the engine would outlive both
        // systems.
        engine_.destroyAll();
        Screen::set(savedW_, savedH_);
    }
    void frame() { engine_.frame(1.0 / 60); }

    int savedW_, savedH_;
    // Declared before the engine, whose services point to it, so it is destroyed after it.
    Log log_;
    Engine engine_;
    Input input_{engine_};
    UiSystem ui_{engine_, UiBackend::Null};
    TouchStick* stick_ = nullptr;
    RectTransform* knob_ = nullptr;
};

TEST_F(TouchStickTest, DragInsideFeedsTheAxesCappedAtFullAndReleaseReturnsToZero) {
    // Fifty pixels off centre over a radius of 100 pixels gives 0.5, with no dead zone taken off.
    input_.queue().queueFingerDown(1, 350, 300);  // half right of the centre
    frame();
    EXPECT_FALSE(input_.getMouseButtonDown(0)) << "the press steers; the game sees no tap";
    EXPECT_NEAR(input_.getAxis(Axis::Horizontal), 0.5f, 1e-4f);
    EXPECT_NEAR(input_.getAxis(Axis::Vertical), 0.f, 1e-4f);
    EXPECT_NEAR(knob_->anchoredPosition.x, 25.f, 1e-3f) << "the knob follows, in canvas units";

    // Offsets are taken from (300, 300). A move to (300, 700) is 400 pixels up and is capped at 1.
    // A move to (600, 600) is capped by length, not per axis, so the diagonal gives 0.7071 on
    // both. The last two points lie outside the image, yet the finger that pressed it keeps
    // steering.
    const struct {
        float x, y, h, v;
    } moves[] = {{300, 250, 0.f, -0.5f}, {300, 700, 0.f, 1.f}, {600, 600, 0.7071f, 0.7071f}};
    for (const auto& m : moves) {
        input_.queue().queueFingerMove(1, m.x, m.y);
        frame();
        EXPECT_NEAR(input_.getAxis(Axis::Horizontal), m.h, 1e-3f) << m.x << "," << m.y;
        EXPECT_NEAR(input_.getAxis(Axis::Vertical), m.v, 1e-3f) << m.x << "," << m.y;
    }
    input_.queue().queueFingerUp(1, 600, 600);
    frame();
    EXPECT_EQ(input_.getAxis(Axis::Horizontal), 0.f);
    EXPECT_EQ(input_.getAxis(Axis::Vertical), 0.f);
    EXPECT_EQ(knob_->anchoredPosition, Vec2(0.f));
}

TEST_F(TouchStickTest, APressOutsideIsTheGamesAndDisablingLetsGo) {
    // The stick covers pixels 100 to 500 both ways, so this press misses it and reaches the game.
    input_.queue().queuePress(700, 1000);
    frame();
    EXPECT_TRUE(input_.getMouseButtonDown(0));
    EXPECT_FALSE(stick_->isHeld());
    input_.queue().queueMove(300, 300);  // dragging onto the stick does not grab it
    frame();
    EXPECT_FALSE(stick_->isHeld());
    input_.queue().queueRelease(300, 300);
    frame();

    input_.queue().queuePress(250, 300);
    frame();
    EXPECT_NEAR(input_.getAxis(Axis::Horizontal), -0.5f, 1e-4f);
    // No frame runs between this and the check, so disabling must clear the axis itself instead of
    // waiting for the next update.
    stick_->gameObject().setActive(false);
    EXPECT_EQ(input_.getAxis(Axis::Horizontal), 0.f) << "a hidden stick steers nothing";
}

TEST(TouchStickContent, UnknownAxisIsAContentErrorAtStart) {
    Log log;
    log.setEcho(false);
    Engine engine;
    engine.services().log = &log;
    Input input{engine};
    engine.addSystem(&input);
    GameObject* o = engine.createObject("stick");
    o->addComponent<RectTransform>();
    // No axis of this name is defined. The error ends up in the log and does not escape from
    // startPending() or frame(), so the log is what gets checked.
    o->addComponent<TouchStick>()->verticalAxis = "Lift";
    engine.startPending();
    engine.frame(1.0 / 60);
    EXPECT_TRUE(log.contains("unknown input axis \"Lift\""));
}

}  // namespace
}  // namespace nb
