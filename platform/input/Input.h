#pragma once
// The input service: the state of pointer, touches and keys for the current frame, fed by sources.
//
// Screen convention: positions are drawable pixels with the origin at the BOTTOM-LEFT, y up (what the
// camera's screen functions use). Sources convert their own coordinates before they feed events.
//
// The pointer is mouse button 0 or the primary finger. With multi-touch off (the default) only the
// first finger down counts; further fingers are ignored until it lifts. With multi-touch on every
// finger is tracked as a touch, and the first one down is still the pointer.
//
// Consumption: the UI calls consumePointer() in its beginFrame (which runs after this one) when a
// press lands on a button. From then until the pointer is released, the game's getMouseButton*(0)
// queries, the mouse axes and the pointer-over-collider events do not see that press, its drag or its
// release. The raw* queries always tell the truth.
//
// Axes are named values -1 .. 1, each fed by up to four parts: keys (its positive and negative keys),
// a game-pad control, the on-screen touch stick (setTouchAxis) and, for "Mouse X"/"Mouse Y", pointer
// motion. The axis reads the part with the largest magnitude, so whichever the player uses wins.
//  - Keys: +1 while a positive key is held, -1 for a negative one, 0 for both or none. getAxis ramps
//    towards that at 3 units per second (a third of a second from rest to full), falls back to 0 at the
//    same rate and snaps through 0 when the direction reverses (unless the axis is defined with
//    smooth off); getAxisRaw is the key value itself. The ramp runs in real time, so a paused game
//    still steers menus.
//  - Pad: the control's value with a dead zone: below it 0, above it rescaled so the edge of the dead
//    zone is 0 and full deflection 1 (the same for getAxis and getAxisRaw). Sticks are up-positive.
//  - Touch stick: the value it last set, until it sets another (0 when released).
//  - Mouse X/Y: the pointer's motion this frame in pixels x 0.1 (right and up positive); a press does
//    not count as motion (a new touch elsewhere is not a jump).
// The built-in axes (ids 0..3, the Axis enum): Horizontal = right/D, left/A and the left stick's x;
// Vertical = up/W, down/S and the left stick's y; Mouse X, Mouse Y. Content redefines any of them or
// adds its own (component InputAxes) with defineAxis; look ids up once (axisId) and read by id.
//
// Pointer-over-collider: after physics, a game-visible press casts a ray from the main camera through
// the physics queries and sends onPointerDown to the live behaviours of the object hit; that object
// then gets onPointerDrag on every later frame the pointer moves while held, and onPointerUp when it is
// released (wherever that happens). Without physics or a main camera nothing is sent.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/input/Key.h"
#include "platform/math/Math.h"

namespace nb {

// One raw event, already in the engine's screen convention (pixels, bottom-left origin).
struct InputEvent {
    enum class Type : uint8_t {
        PointerDown,
        PointerUp,
        PointerMove,
        FingerDown,
        FingerUp,
        FingerMove,
        KeyDown,
        KeyUp,
        PadAxis
    };
    Type type = Type::PointerMove;
    uint8_t button = 0;  // mouse button: 0 left (the pointer), 1 right, 2 middle
    Key key = Key::None;
    int64_t finger = 0;  // finger id for Finger* events
    Vec2 position{0.f};
    PadControl pad = PadControl::None;  // PadAxis: which control, and its new value
    float value = 0.f;

    static InputEvent pointerDown(Vec2 p, int button = 0) {
        return {Type::PointerDown, uint8_t(button), Key::None, 0, p};
    }
    static InputEvent pointerUp(Vec2 p, int button = 0) { return {Type::PointerUp, uint8_t(button), Key::None, 0, p}; }
    static InputEvent pointerMove(Vec2 p) { return {Type::PointerMove, 0, Key::None, 0, p}; }
    static InputEvent fingerDown(int64_t id, Vec2 p) { return {Type::FingerDown, 0, Key::None, id, p}; }
    static InputEvent fingerUp(int64_t id, Vec2 p) { return {Type::FingerUp, 0, Key::None, id, p}; }
    static InputEvent fingerMove(int64_t id, Vec2 p) { return {Type::FingerMove, 0, Key::None, id, p}; }
    static InputEvent keyDown(Key k) { return {Type::KeyDown, 0, k, 0, Vec2{0.f}}; }
    static InputEvent keyUp(Key k) { return {Type::KeyUp, 0, k, 0, Vec2{0.f}}; }
    static InputEvent padAxis(PadControl c, float v) { return {Type::PadAxis, 0, Key::None, 0, Vec2{0.f}, c, v}; }
};

class Input;

// Something that feeds events into the input service once per frame, at the start of the frame.
class InputSource {
public:
    virtual ~InputSource() = default;
    // `frame` is the engine's frame count (1 = the first frame the engine runs).
    virtual void poll(uint64_t frame, Input& input) = 0;
};

// Events queued by code (tests, the auto-player), in pixels with the bottom-left origin. Each queued
// event is delivered at the start of the next frame, in order; a tap presses next frame and releases
// the frame after.
class QueuedInputSource final : public InputSource {
public:
    QueuedInputSource() { pending_.reserve(32); }
    void queuePress(float x, float y, int button = 0) { push(InputEvent::pointerDown({x, y}, button)); }
    void queueRelease(float x, float y, int button = 0) { push(InputEvent::pointerUp({x, y}, button)); }
    void queueMove(float x, float y) { push(InputEvent::pointerMove({x, y})); }
    void queueTap(float x, float y) {
        push(InputEvent::pointerDown({x, y}));
        push(InputEvent::pointerUp({x, y}), 1);
    }
    void queueFingerDown(int64_t id, float x, float y) { push(InputEvent::fingerDown(id, {x, y})); }
    void queueFingerMove(int64_t id, float x, float y) { push(InputEvent::fingerMove(id, {x, y})); }
    void queueFingerUp(int64_t id, float x, float y) { push(InputEvent::fingerUp(id, {x, y})); }
    void queueKeyDown(Key k) { push(InputEvent::keyDown(k)); }
    void queueKeyUp(Key k) { push(InputEvent::keyUp(k)); }
    void queuePad(PadControl c, float v) { push(InputEvent::padAxis(c, v)); }
    // `framesLater` 0 = the next frame.
    void push(const InputEvent& e, int framesLater = 0) { pending_.push_back({e, framesLater}); }
    bool empty() const { return pending_.empty(); }
    void clear() { pending_.clear(); }
    void poll(uint64_t frame, Input& input) override;

private:
    struct Pending {
        InputEvent event;
        int delay;
    };
    std::vector<Pending> pending_;
};

// How one named axis is fed (see the axes at the top of this file).
struct AxisDefinition {
    std::string name;
    std::vector<Key> positive, negative;
    PadControl pad = PadControl::None;
    bool invertPad = false;
    float deadZone = 0.15f;  // 0 .. 0.95
    bool smooth = true;      // keys ramp in getAxis
};

// A finger being tracked this frame. Ended touches stay listed (phase Ended) for the frame they lift.
struct Touch {
    enum class Phase : uint8_t { Began, Moved, Stationary, Ended };
    int64_t fingerId = 0;
    Vec2 position{0.f};
    Vec2 deltaPosition{0.f};
    Phase phase = Phase::Began;
};

class Input final : public EngineSystem {
public:
    static constexpr int kMouseButtons = 3;
    static constexpr int kMaxTouches = 10;
    static constexpr float kMouseAxisScale = 0.1f;  // Mouse X/Y per pixel
    static constexpr float kAxisRampPerSecond = 3.f;

    // Publishes itself in engine.services().input; the application adds it to the frame, first.
    explicit Input(Engine& engine);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // ---- sources -------------------------------------------------------------------------------------
    // Sources are polled in the order added, at the start of each frame; they are not owned.
    void addSource(InputSource& source);
    void removeSource(InputSource& source);
    // A queued source that is always attached (polled first).
    QueuedInputSource& queue() { return queue_; }
    // Applies one event to this frame's state (sources call this from poll).
    void feed(const InputEvent& e);

    // ---- the pointer, as the game sees it ------------------------------------------------------------
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;        // pressed this frame
    bool getMouseButtonUp(int button) const;          // released this frame
    Vec2 mousePosition() const { return position_; }  // not hidden by consumption
    // The same, ignoring consumption.
    bool rawMouseButton(int button) const;
    bool rawMouseButtonDown(int button) const;
    bool rawMouseButtonUp(int button) const;
    Vec2 rawMousePosition() const { return position_; }
    // Hides the current press of the pointer (button 0), its drag and its release from the game.
    void consumePointer();
    bool pointerConsumed() const { return consumed_; }

    // ---- touches ---------------------------------------------------------------------------------------
    int touchCount() const { return touchCount_; }
    const Touch& getTouch(int index) const { return touches_[size_t(index)]; }  // 0 <= index < touchCount()
    bool multiTouchEnabled() const { return multiTouch_; }
    void setMultiTouchEnabled(bool on) { multiTouch_ = on; }

    // ---- keys and axes -------------------------------------------------------------------------------
    bool getKey(Key k) const { return keys_[size_t(k)].held; }
    bool getKeyDown(Key k) const { return keys_[size_t(k)].down; }
    bool getKeyUp(Key k) const { return keys_[size_t(k)].up; }
    bool anyKeyDown() const { return anyKeyDown_; }
    float getAxis(Axis a) const { return getAxis(int(a)); }
    float getAxisRaw(Axis a) const { return getAxisRaw(int(a)); }
    // By id (axisId); 0 for an id that names no axis.
    float getAxis(int id) const;
    float getAxisRaw(int id) const;
    // By content name; throws ContentError for an unknown name. Prefer axisId once at load.
    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const;
    // The id of a named axis, or -1.
    int axisId(std::string_view name) const;
    int axisCount() const { return int(axes_.size()); }
    const AxisDefinition& axisDefinition(int id) const { return axes_[size_t(id)].def; }  // 0 <= id < axisCount()
    // Replaces the axis of that name (keeping its id and state) or adds one; returns its id. Throws
    // ContentError for an empty name. Dead zones are brought into 0 .. 0.95.
    int defineAxis(AxisDefinition def);
    // Back to the built-in four axes as documented above.
    void resetAxes();
    // The on-screen stick's part of an axis (-1 .. 1, clamped), kept until set again. Ignores bad ids.
    void setTouchAxis(int id, float value);
    // The last value of a game pad's control (before dead zones).
    float padValue(PadControl c) const { return pads_[size_t(c)]; }

    // ---- EngineSystem --------------------------------------------------------------------------------
    void beginFrame() override;
    void afterPhysics() override;

private:
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    void pointerDown(int button, Vec2 p);
    void pointerUp(int button, Vec2 p);
    void pointerMove(Vec2 p);
    void fingerDown(int64_t id, Vec2 p);
    void fingerUp(int64_t id, Vec2 p);
    void fingerMove(int64_t id, Vec2 p);
    int findTouch(int64_t id) const;
    bool gameSees(int button) const { return button != 0 || !consumed_; }
    void sendPointerEvents();
    template <class F>
    void deliver(GameObject& o, const char* handler, F method);

    Engine& engine_;
    QueuedInputSource queue_;
    std::vector<InputSource*> sources_;

    std::array<ButtonState, kMouseButtons> buttons_{};
    Vec2 position_{0.f};
    Vec2 delta_{0.f};
    bool consumed_ = false;
    bool releaseConsumed_ = false;  // the consumed press ended; clear at the next frame

    bool multiTouch_ = false;
    std::array<Touch, kMaxTouches> touches_{};
    int touchCount_ = 0;
    int64_t primaryFinger_ = 0;
    bool primaryDown_ = false;  // primaryFinger_ is down and drives the pointer

    std::array<ButtonState, kKeyCount> keys_{};
    bool anyKeyDown_ = false;

    struct AxisState {
        AxisDefinition def;
        float smoothed = 0.f;  // the keys' part, ramped
        float touch = 0.f;
    };
    float keyValue(const AxisState& a) const;
    float padPart(const AxisState& a) const;
    float mousePart(int id) const;
    float combined(int id, bool raw) const;
    std::vector<AxisState> axes_;
    std::array<float, kPadControlCount> pads_{};

    Handle<GameObject> pressed_;  // the object that got onPointerDown
};

}  // namespace nb
