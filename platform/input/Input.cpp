/*
 * Turns queued and polled events into one frame's state of buttons, keys, touches and axes, then
 * sends pointer events to objects from that state. beginFrame clears last frame's edges and motion
 * before it polls; sources pass events to feed, which routes them to the pointer, finger and key
 * code. The primary finger goes through the same pointer functions as mouse button 0, so later
 * steps need not tell them apart. Events belong inside poll: an edge fed before beginFrame is
 * wiped there.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/ContentError.h"
#include "platform/input/PointerPick.h"

namespace nb {

// ---- QueuedInputSource ------------------------------------------------------------------------------

void QueuedInputSource::poll(uint64_t, Input& input) {
    // Feeds due events and compacts the rest in place, in order; kept never passes i, so no unread
    // entry is overwritten. With delays 0 and 1, the first is fed now and the second moves to slot
    // 0 with delay 0 for the next poll.
    size_t kept = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        if (p.delay <= 0) {
            input.feed(p.event);
        } else {
            --p.delay;
            pending_[kept++] = p;
        }
    }
    pending_.resize(kept);
}

// ---- Input --------------------------------------------------------------------------------------------

Input::Input(Engine& engine) : engine_(engine) {
    sources_.reserve(4);
    resetAxes();
    engine_.services().input = this;
}

Input::~Input() {
    engine_.removeSystem(this);
    // Another Input may have published itself since; its registration must survive this one's end.
    if (engine_.services().input == this) engine_.services().input = nullptr;
}

void Input::addSource(InputSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void Input::removeSource(InputSource& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

bool Input::getMouseButton(int b) const { return rawMouseButton(b) && gameSees(b); }
bool Input::getMouseButtonDown(int b) const { return rawMouseButtonDown(b) && gameSees(b); }
bool Input::getMouseButtonUp(int b) const { return rawMouseButtonUp(b) && gameSees(b); }
bool Input::rawMouseButton(int b) const { return b >= 0 && b < kMouseButtons && buttons_[size_t(b)].held; }
bool Input::rawMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && buttons_[size_t(b)].down; }
bool Input::rawMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && buttons_[size_t(b)].up; }

void Input::consumePointer() {
    const ButtonState& p = buttons_[0];
    if (!p.held && !p.down && !p.up) return;  // nothing to hide
    consumed_ = true;
    // With the button already up, no later pointerUp will set this flag, so the end of the
    // consumption has to be arranged here.
    if (!p.held) releaseConsumed_ = true;  // already released this frame
}

// ---- axes ---------------------------------------------------------------------------------------------

void Input::resetAxes() {
    axes_.clear();
    axes_.reserve(8);
    AxisDefinition h{"Horizontal", {Key::Right, Key::D}, {Key::Left, Key::A}, PadControl::LeftX};
    AxisDefinition v{"Vertical", {Key::Up, Key::W}, {Key::Down, Key::S}, PadControl::LeftY};
    AxisDefinition mx{"Mouse X", {}, {}, PadControl::None};
    AxisDefinition my{"Mouse Y", {}, {}, PadControl::None};
    // Push order sets the ids: mousePart relies on Mouse X and Mouse Y sitting at their Axis
    // values.
    for (AxisDefinition* d : {&h, &v, &mx, &my}) axes_.push_back({std::move(*d)});
}

int Input::axisId(std::string_view name) const {
    for (size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i].def.name == name) return int(i);
    return -1;
}

int Input::defineAxis(AxisDefinition def) {
    if (def.name.empty()) throw ContentError("an input axis needs a name");
    // The upper limit keeps 1 - deadZone at about 0.05 or more, so padPart's divisor can't reach
    // zero.
    def.deadZone = std::clamp(def.deadZone, 0.f, 0.95f);
    std::erase(def.positive, Key::None);
    std::erase(def.negative, Key::None);
    const int id = axisId(def.name);
    if (id >= 0) {
        axes_[size_t(id)].def = std::move(def);
        return id;
    }
    axes_.push_back({std::move(def)});
    return int(axes_.size()) - 1;
}

void Input::setTouchAxis(int id, float value) {
    if (id < 0 || id >= int(axes_.size())) return;
    axes_[size_t(id)].touch = std::clamp(value, -1.f, 1.f);
}

float Input::keyValue(const AxisState& a) const {
    auto any = [this](const std::vector<Key>& ks) {
        for (Key k : ks)
            if (keys_[size_t(k)].held) return true;
        return false;
    };
    return float(any(a.def.positive)) - float(any(a.def.negative));
}

float Input::padPart(const AxisState& a) const {
    if (a.def.pad == PadControl::None) return 0.f;
    float v = pads_[size_t(a.def.pad)];
    if (a.def.invertPad) v = -v;
    const float mag = std::abs(v);
    if (mag <= a.def.deadZone) return 0.f;
    // With a dead zone of 0.15, -0.575 becomes (0.575 - 0.15) / 0.85 = 0.5, and copysign makes it
    // -0.5. Without the subtraction the axis would jump from 0 to 0.15 at the zone's edge.
    return std::copysign(std::min(1.f, (mag - a.def.deadZone) / (1.f - a.def.deadZone)), v);
}

float Input::mousePart(int id) const {
    if (consumed_) return 0.f;
    if (id == int(Axis::MouseX)) return delta_.x * kMouseAxisScale;
    if (id == int(Axis::MouseY)) return delta_.y * kMouseAxisScale;
    return 0.f;
}

float Input::combined(int id, bool raw) const {
    if (id < 0 || id >= int(axes_.size())) return 0.f;
    const AxisState& a = axes_[size_t(id)];
    const float parts[] = {raw || !a.def.smooth ? keyValue(a) : a.smoothed, padPart(a), a.touch, mousePart(id)};
    float best = 0.f;
    // Parts compete rather than add up: keys at 0.4 against a pad at -0.7 read -0.7. The
    // comparison is strict, so a tie goes to the earlier part: keys at 1 beat a pad at -1.
    for (float p : parts)
        if (std::abs(p) > std::abs(best)) best = p;
    return best;
}

float Input::getAxisRaw(int id) const { return combined(id, true); }
float Input::getAxis(int id) const { return combined(id, false); }

static int axisOrThrow(const Input& in, std::string_view name) {
    const int id = in.axisId(name);
    if (id >= 0) return id;
    std::string all;
    for (int i = 0; i < in.axisCount(); ++i) all += (i ? ", " : "") + in.axisDefinition(i).name;
    throw ContentError("unknown input axis \"" + std::string(name) + "\" (one of: " + all + ")");
}

float Input::getAxis(std::string_view name) const { return getAxis(axisOrThrow(*this, name)); }
float Input::getAxisRaw(std::string_view name) const { return getAxisRaw(axisOrThrow(*this, name)); }

void Input::beginFrame() {
    // What happened last frame is over.
    for (auto& b : buttons_) b.down = b.up = false;
    for (auto& k : keys_) k.down = k.up = false;
    anyKeyDown_ = false;
    delta_ = Vec2{0.f};
    // Cleared a frame after the release, because the up edge must stay hidden for the whole frame
    // it happens in.
    if (releaseConsumed_) consumed_ = releaseConsumed_ = false;
    // Survivors close the gaps left by ended touches, so a finger's index can change between
    // frames while its fingerId doesn't. Stationary holds until fingerMove turns it into Moved.
    int kept = 0;
    for (int i = 0; i < touchCount_; ++i) {
        Touch t = touches_[size_t(i)];
        if (t.phase == Touch::Phase::Ended) continue;
        t.phase = Touch::Phase::Stationary;
        t.deltaPosition = Vec2{0.f};
        touches_[size_t(kept++)] = t;
    }
    touchCount_ = kept;

    queue_.poll(engine_.time().frameCount(), *this);
    for (InputSource* s : sources_) s->poll(engine_.time().frameCount(), *this);

    // The key axes ramp in real time; reversing snaps through zero first.
    const float step = kAxisRampPerSecond * engine_.time().unscaledDeltaTime();
    auto ramp = [step](float& v, float target) {
        // At a step of 0.05, a value of 0.6 with target -1 drops to 0 and ends the frame at -0.05;
        // with target 0 it eases to 0.55.
        if (target != 0.f && v * target < 0.f) v = 0.f;
        v = math::moveTowards(v, target, step);
    };
    // Runs after polling so that this frame's keys count. Axes with smooth off ramp too, though
    // combined reads their key value directly.
    for (AxisState& a : axes_) ramp(a.smoothed, keyValue(a));
}

void Input::feed(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::PointerDown:
            pointerDown(e.button, e.position);
            break;
        case InputEvent::Type::PointerUp:
            pointerUp(e.button, e.position);
            break;
        case InputEvent::Type::PointerMove:
            pointerMove(e.position);
            break;
        case InputEvent::Type::FingerDown:
            fingerDown(e.finger, e.position);
            break;
        case InputEvent::Type::FingerUp:
            fingerUp(e.finger, e.position);
            break;
        case InputEvent::Type::FingerMove:
            fingerMove(e.finger, e.position);
            break;
        case InputEvent::Type::KeyDown: {
            if (e.key == Key::None) break;
            ButtonState& k = keys_[size_t(e.key)];
            if (!k.held) k.down = anyKeyDown_ = true;
            k.held = true;
            break;
        }
        case InputEvent::Type::PadAxis:
            if (e.pad != PadControl::None && e.pad != PadControl::Count)
                pads_[size_t(e.pad)] = std::clamp(e.value, -1.f, 1.f);
            break;
        case InputEvent::Type::KeyUp: {
            if (e.key == Key::None) break;
            ButtonState& k = keys_[size_t(e.key)];
            // A key pressed and released within one poll ends with down and up both set and held
            // false, so getKey alone would miss it.
            if (k.held) k.up = true;
            k.held = false;
            break;
        }
    }
}

void Input::pointerDown(int button, Vec2 p) {
    position_ = p;  // a press moves the pointer but is not motion
    if (button < 0 || button >= kMouseButtons) return;
    ButtonState& b = buttons_[size_t(button)];
    if (b.held) return;
    // The release flag has to go too: left set, it would make the next beginFrame end the
    // consumption of this new press, should the UI take it, while the button is still held.
    if (button == 0 && consumed_) consumed_ = releaseConsumed_ = false;  // a new press is not the consumed one
    b.held = b.down = true;
}

void Input::pointerUp(int button, Vec2 p) {
    pointerMove(p);
    if (button < 0 || button >= kMouseButtons) return;
    ButtonState& b = buttons_[size_t(button)];
    if (!b.held) return;
    b.held = false;
    b.up = true;
    if (button == 0 && consumed_) releaseConsumed_ = true;
}

void Input::pointerMove(Vec2 p) {
    delta_ += p - position_;
    position_ = p;
}

// Ended touches don't match, so an id that lifts and lands again within one frame gets a second
// entry instead of reviving the old one.
int Input::findTouch(int64_t id) const {
    for (int i = 0; i < touchCount_; ++i)
        if (touches_[size_t(i)].fingerId == id && touches_[size_t(i)].phase != Touch::Phase::Ended) return i;
    return -1;
}

void Input::fingerDown(int64_t id, Vec2 p) {
    if (findTouch(id) >= 0) return;
    int active = 0;
    for (int i = 0; i < touchCount_; ++i) active += touches_[size_t(i)].phase != Touch::Phase::Ended;
    if (!multiTouch_ && active > 0) return;  // one finger at a time
    // Ended touches hold their slots until the next beginFrame, so they count towards this limit.
    if (touchCount_ == kMaxTouches) return;
    touches_[size_t(touchCount_++)] = Touch{id, p, Vec2{0.f}, Touch::Phase::Began};
    // With multi-touch on, fingers still down after the primary lifts don't inherit the pointer;
    // the next one to land does.
    if (!primaryDown_) {
        primaryDown_ = true;
        primaryFinger_ = id;
        pointerDown(0, p);
    }
}

void Input::fingerMove(int64_t id, Vec2 p) {
    const int i = findTouch(id);
    if (i < 0) return;  // an ignored finger
    Touch& t = touches_[size_t(i)];
    t.deltaPosition += p - t.position;
    t.position = p;
    // Began outlasts moves made in the landing frame, so readers don't miss the start; the motion
    // still adds to deltaPosition.
    if (t.phase != Touch::Phase::Began) t.phase = Touch::Phase::Moved;
    if (primaryDown_ && id == primaryFinger_) pointerMove(p);
}

void Input::fingerUp(int64_t id, Vec2 p) {
    const int i = findTouch(id);
    if (i < 0) return;
    Touch& t = touches_[size_t(i)];
    t.deltaPosition += p - t.position;
    t.position = p;
    t.phase = Touch::Phase::Ended;
    if (primaryDown_ && id == primaryFinger_) {
        primaryDown_ = false;
        pointerUp(0, p);
    }
}

// ---- pointer over colliders ------------------------------------------------------------------------------

template <class F>
void Input::deliver(GameObject& o, const char* handler, F method) {
    engine_.forEachLiveBehaviour(o, [&](Behaviour& b) { engine_.guarded(handler, b, [&] { (b.*method)(); }); });
}

void Input::afterPhysics() { sendPointerEvents(); }

// Drag is the else branch of the press, so the press frame sends no drag. The up test stands
// apart: a tap that fits in one frame sends down, then up.
void Input::sendPointerEvents() {
    if (getMouseButtonDown(0)) {
        pressed_ = pickObjectAt(engine_, position_);
        if (GameObject* o = pressed_.get()) deliver(*o, "onPointerDown", &Behaviour::onPointerDown);
    } else if (getMouseButton(0) && delta_ != Vec2{0.f}) {
        if (GameObject* o = pressed_.get()) deliver(*o, "onPointerDrag", &Behaviour::onPointerDrag);
    }
    if (getMouseButtonUp(0)) {
        if (GameObject* o = pressed_.get()) deliver(*o, "onPointerUp", &Behaviour::onPointerUp);
        pressed_ = nullptr;
    } else if (!rawMouseButton(0)) {
        pressed_ = nullptr;  // released out of the game's sight
    }
}

}  // namespace nb
