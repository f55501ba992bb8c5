#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInputSource.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

// A drawable of 400 x 800 pixels at a display scale of 2: a 200 x 400 logical window.
class InputTest : public ::testing::Test {
protected:
    // The screen settings are shared by the whole process, so the old ones are put back in the
    // destructor.
    InputTest() : saved_{Screen::width(), Screen::height(), Screen::dpiScale()} {
        Screen::set(400, 800, 2.f);
        engine.addSystem(&input);
    }
    ~InputTest() override { Screen::set(saved_.w, saved_.h, saved_.dpi); }

    void frame(double dt = 1.0 / 60) { engine.frame(dt); }

    Engine engine;
    Input input{engine};

private:
    struct {
        int w, h;
        float dpi;
    } saved_;
};

// A snapshot of one frame. Button edges last a single frame, so they have to be copied as the run
// goes on and checked afterwards.
struct PointerFrame {
    bool down, held, up;
    Vec2 position;
    float mouseX, mouseY;
};

TEST_F(InputTest, ScriptedPressMoveReleaseLandOnTheirFramesInBottomLeftPixels) {
    // Each line starts with its frame number; blank lines and text after # are skipped. The lines
    // may leave gaps, and on those frames nothing happens.
    auto script = ScriptedInputSource::fromString(
        "# a drag across the screen\n"
        "\n"
        "3 press 10 20      # logical, top-left\n"
        "4 move 30 20\n"
        "6 release 30 50\n"
        "8 tap 100 0\n");
    input.addSource(script);
    std::vector<PointerFrame> seen;
    for (int i = 0; i < 10; ++i) {
        frame();
        seen.push_back({input.getMouseButtonDown(0), input.getMouseButton(0), input.getMouseButtonUp(0),
                        input.mousePosition(), input.getAxis(Axis::MouseX), input.getAxis(Axis::MouseY)});
    }
    ASSERT_EQ(engine.time().frameCount(), 10u);
    for (int f = 1; f <= 10; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        // Frames count from 1 and the list from 0.
        const PointerFrame& s = seen[size_t(f - 1)];
        EXPECT_EQ(s.down, f == 3 || f == 8);
        // The tap on frame 8 is let go on frame 9, so that press and release are seen on separate
        // frames.
        EXPECT_EQ(s.up, f == 6 || f == 9);
        // On the frame of the release the button already reads as not held.
        EXPECT_EQ(s.held, (f >= 3 && f <= 5) || f == 8);
    }
    // x is 10 * 2 = 20 and y is 800 - 20 * 2 = 760.
    EXPECT_EQ(seen[2].position, Vec2(20, 760));  // (10, 20) logical at scale 2, flipped in 800 px
    EXPECT_EQ(seen[3].position, Vec2(60, 760));
    // The mouse axes give 0.1 for each pixel of motion.
    EXPECT_FLOAT_EQ(seen[3].mouseX, 4.f);  // 40 px right
    EXPECT_FLOAT_EQ(seen[4].mouseX, 0.f);  // no motion on frame 5
    EXPECT_EQ(seen[5].position, Vec2(60, 700));
    EXPECT_FLOAT_EQ(seen[5].mouseY, -6.f);  // 60 px down
    EXPECT_EQ(seen[7].position, Vec2(200, 800));
    EXPECT_FLOAT_EQ(seen[7].mouseX, 0.f);  // a press elsewhere is not motion
    EXPECT_TRUE(script.finished());
    // The last line says 8, but the release of its tap counts too.
    EXPECT_EQ(script.lastFrame(), 9u);
}

TEST_F(InputTest, ScriptedKeysAndOutOfOrderLines) {
    // Lines are played by frame number and not by their place in the text, and key names are
    // matched without regard to case.
    auto script = ScriptedInputSource::fromString("3 keyup Space\n2 keydown space\n2 keydown LEFT\n");
    input.addSource(script);
    frame();
    EXPECT_FALSE(input.getKey(Key::Space));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Space));
    EXPECT_TRUE(input.getKeyDown(Key::Left));
    EXPECT_TRUE(input.anyKeyDown());
    EXPECT_EQ(input.getAxisRaw(Axis::Horizontal), -1.f);
    frame();
    EXPECT_TRUE(input.getKeyUp(Key::Space));
    EXPECT_FALSE(input.getKey(Key::Space));
    EXPECT_TRUE(input.getKey(Key::Left));
    // The edge is gone one frame after the press, although the key is still held.
    EXPECT_FALSE(input.getKeyDown(Key::Left));
}

TEST(InputScript, MalformedLinesNameTheFileAndLine) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"press 1 2", "expected a frame number"},
        {"0 press 1 2", "frames count from 1"},
        {"-3 press 1 2", "expected a frame number"},
        {"2", "missing the event"},
        {"2 jump 1 2", "unknown event \"jump\""},
        {"2 press 10", "press takes X Y"},
        {"2 move 1 2 3", "move takes X Y"},
        {"2 tap 1 abc", "expected a number, found \"abc\""},
        {"2 keydown flarp", "unknown key \"flarp\""},
        {"2 keyup", "keyup takes a key name"},
        // Frames a run could never reach, or that would wrap a tap's release round to frame 0.
        {"2147483648 press 1 2", "is beyond the last frame"},
        {"18446744073709551615 tap 1 2", "is beyond the last frame"},
        {"99999999999999999999999 press 1 2", "is beyond the last frame"},
        {"2 press nan 5", "expected a number, found \"nan\""},
        {"2 move 1 inf", "expected a number, found \"inf\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line is the fourth, after a comment, a good event and a blank line. The expected
        // ":4:" therefore shows that skipped lines are counted as well.
        const std::string text = "# header\n1 press 5 5\n\n" + std::string(c.line) + "\n4 release 5 5\n";
        try {
            ScriptedInputSource::fromString(text, "level1.input");
            ADD_FAILURE() << "accepted";
        } catch (const ContentLoadError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("level1.input:4: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        }
    }
}

TEST(InputScript, FileErrorsNameThePath) {
    test::TempDir dir;
    const auto path = dir / "run.input";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the script is read.
    std::ofstream(path) << "1 tap 3 4\n2 tap 3\n";
    try {
        ScriptedInputSource::fromFile(path);
        ADD_FAILURE() << "accepted";
    } catch (const ContentLoadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path.string() + ":2: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(ScriptedInputSource::fromFile(dir / "missing.input"), ContentLoadError);
}

// A device or a FIFO never ends; a huge file is refused before it is read.
TEST(InputScript, OnlyARegularFileOfBoundedSizeIsRead) {
    test::TempDir dir;
    const auto big = dir / "big.input";
    std::ofstream(big) << "1 tap 3 4\n";
    // Grows the file to one byte over the limit without writing the content.
    std::filesystem::resize_file(big, ScriptedInputSource::kMaxFileBytes + 1);
    const struct {
        std::filesystem::path path;
        const char* says;
    } cases[] = {
        {"/dev/zero", "it is a device, not a file"},
        {dir.path(), "it is a directory, not a file"},
        {big, "allowed"},
    };
    for (const auto& c : cases) {
        try {
            ScriptedInputSource::fromFile(c.path);
            ADD_FAILURE() << c.path << " accepted";
        } catch (const ContentLoadError& e) {
            // The path must come first, followed by the general reason; the particular cause is
            // looked for separately.
            EXPECT_EQ(std::string(e.what()).rfind(c.path.string() + ": cannot read the input script: ", 0), 0u)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST_F(InputTest, SecondFingerIsIgnoredWithMultiTouchOff) {
    auto& q = input.queue();
    // Finger events go into the queue in bottom-left pixels already: (100, 100) comes back as it
    // is, unlike the logical coordinates of a script.
    q.queueFingerDown(7, 100, 100);
    frame();
    EXPECT_TRUE(input.getMouseButtonDown(0));
    q.queueFingerDown(8, 300, 300);
    q.queueFingerMove(8, 310, 310);
    frame();
    // The second finger neither appears in the list nor moves the pointer, and its move gives no
    // mouse motion.
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.mousePosition(), Vec2(100, 100));
    EXPECT_EQ(input.getAxis(Axis::MouseX), 0.f);
    EXPECT_FALSE(input.getMouseButtonDown(0));
    q.queueFingerUp(7, 120, 100);
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_EQ(input.touchCount(), 1);  // listed as ended for its last frame
    EXPECT_EQ(input.getTouch(0).phase, Touch::Phase::Ended);
    q.queueFingerUp(8, 310, 310);  // never counted: no effect
    frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.getMouseButtonUp(0));
    q.queueFingerDown(9, 50, 60);  // the first finger lifted: a new one counts
    frame();
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), Vec2(50, 60));
}

TEST_F(InputTest, MultiTouchTracksEveryFingerAndThePointerFollowsTheFirst) {
    input.setMultiTouchEnabled(true);
    auto& q = input.queue();
    q.queueFingerDown(1, 100, 100);
    q.queueFingerDown(2, 300, 300);
    frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(1).fingerId, 2);
    EXPECT_EQ(input.getTouch(1).phase, Touch::Phase::Began);
    q.queueFingerMove(2, 320, 300);
    frame();
    // Finger 1 is still down without moving, so it stays in the list with its own phase while
    // finger 2 reports a move of 20 pixels.
    EXPECT_EQ(input.getTouch(0).phase, Touch::Phase::Stationary);
    EXPECT_EQ(input.getTouch(1).phase, Touch::Phase::Moved);
    EXPECT_EQ(input.getTouch(1).deltaPosition, Vec2(20, 0));
    EXPECT_EQ(input.mousePosition(), Vec2(100, 100));
    // The pointer belongs to finger 1. Lifting it releases the button even though finger 2 is
    // still down, and the pointer does not pass over to finger 2.
    q.queueFingerUp(1, 100, 100);
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    // One frame more, for the ended touch to leave the list.
    frame();
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_FALSE(input.getMouseButton(0));
}

// Stands in for the UI: consumes presses that land left of x = 100, as its beginFrame would.
struct ConsumingUi : EngineSystem {
    explicit ConsumingUi(Input& i) : input(i) {}
    // Has to run after the input's own beginFrame to see the events of the same frame, so it is
    // added to the engine after the input. It asks the raw queries, which consumption does not
    // change.
    void beginFrame() override {
        if (input.rawMouseButtonDown(0) && input.rawMousePosition().x < 100) input.consumePointer();
    }
    Input& input;
};

TEST_F(InputTest, ConsumedPressIsHiddenFromTheGameButNotFromRawQueries) {
    ConsumingUi ui(input);
    engine.addSystem(&ui);
    auto& q = input.queue();
    q.queuePress(50, 50);
    frame();
    EXPECT_TRUE(input.rawMouseButtonDown(0));
    // Consuming during beginFrame hides the press on the very frame it arrives.
    EXPECT_FALSE(input.getMouseButtonDown(0));
    EXPECT_FALSE(input.getMouseButton(0));
    q.queueMove(150, 50);  // dragging off the button stays hidden
    frame();
    EXPECT_TRUE(input.rawMouseButton(0));
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_EQ(input.getAxis(Axis::MouseX), 0.f);
    EXPECT_EQ(input.rawMousePosition(), Vec2(150, 50));
    q.queueRelease(150, 50);
    // The release belongs to the consumed press and is hidden with it, so the game never sees an
    // end without a beginning.
    frame();
    EXPECT_TRUE(input.rawMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButtonUp(0));
    // The next press, elsewhere, is the game's again.
    q.queuePress(200, 50);
    frame();
    EXPECT_TRUE(input.getMouseButtonDown(0));
    q.queueMove(210, 50);
    frame();
    EXPECT_TRUE(input.getMouseButton(0));
    // The motion of 10 pixels counts again, as this press was not consumed.
    EXPECT_FLOAT_EQ(input.getAxis(Axis::MouseX), 1.f);
    q.queueRelease(210, 50);
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    // A tap consumed within one frame hides its release too, and nothing leaks into the next frame.
    q.queueTap(10, 10);
    frame();
    EXPECT_FALSE(input.getMouseButtonDown(0));
    // The release of a tap comes one frame after its press, so the consumption has to last until
    // then.
    frame();
    EXPECT_TRUE(input.rawMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButtonUp(0));
    // With the release past, the pointer is free again.
    frame();
    EXPECT_FALSE(input.pointerConsumed());
    engine.removeSystem(&ui);
}

TEST_F(InputTest, KeyAxesRampSnapOnReverseAndReturn) {
    auto& q = input.queue();
    q.queueKeyDown(Key::Right);
    frame(0.1);  // the ramp is 3 per second
    EXPECT_EQ(input.getAxisRaw(Axis::Horizontal), 1.f);
    EXPECT_NEAR(input.getAxis(Axis::Horizontal), 0.3f, 1e-5);
    // Another 0.3 on each frame would lead to 1.8; the value stops at 1.
    for (int i = 0; i < 5; ++i) frame(0.1);
    EXPECT_EQ(input.getAxis(Axis::Horizontal), 1.f);
    // Both changes fall in one frame. From a full 1, the value drops to zero at the change of
    // direction and then moves 0.1 * 3 the other way, to -0.3.
    q.queueKeyUp(Key::Right);
    q.queueKeyDown(Key::A);
    frame(0.1);
    EXPECT_EQ(input.getAxisRaw("Horizontal"), -1.f);
    EXPECT_NEAR(input.getAxis("Horizontal"), -0.3f, 1e-5);  // through zero at once, then the ramp
    q.queueKeyUp(Key::A);
    // The return to zero runs at the same 3 per second, so one frame takes back the 0.3.
    frame(0.1);
    EXPECT_NEAR(input.getAxis(Axis::Horizontal), 0.f, 1e-5);
    EXPECT_EQ(input.getAxisRaw(Axis::Horizontal), 0.f);
    // Vertical: W and the up arrow; opposite keys cancel.
    q.queueKeyDown(Key::W);
    // The engine clamps a long frame to 1/3 s, which at 3 per second is just enough to reach 1.
    frame(1.0);
    EXPECT_EQ(input.getAxis("Vertical"), 1.f);
    q.queueKeyDown(Key::Down);
    // W is still held, so the two directions add up to zero.
    frame();
    EXPECT_EQ(input.getAxisRaw(Axis::Vertical), 0.f);
    EXPECT_THROW(input.getAxis("Sideways"), ContentError);
}

TEST(InputKeys, NamesRoundTripAndAliasesResolve) {
    for (int i = 1; i < kKeyCount; ++i) {
        const Key k = static_cast<Key>(i);
        // An empty name resolves to Key::None, so a key without a name could not make the round
        // trip; the test stops there.
        ASSERT_FALSE(keyName(k).empty()) << i;
        EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
    }
    EXPECT_EQ(keyFromName("Space"), Key::Space);
    EXPECT_EQ(keyFromName("return"), Key::Enter);
    EXPECT_EQ(keyFromName("ESC"), Key::Escape);
    EXPECT_EQ(keyFromName("shift"), Key::LeftShift);
    EXPECT_EQ(keyFromName("7"), Key::Alpha7);
    // An unknown name gives Key::None and does not throw, so the caller has to check for it.
    EXPECT_EQ(keyFromName("spacebar"), Key::None);
    EXPECT_EQ(keyFromName(""), Key::None);
    EXPECT_EQ(axisFromName("Mouse X"), Axis::MouseX);
    // Axis names, unlike key names, must match in case.
    EXPECT_EQ(axisFromName("mouse x"), std::nullopt);
}

}  // namespace
}  // namespace nb
