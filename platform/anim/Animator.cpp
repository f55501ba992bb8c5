/*
 * Drives transforms, active flags and blend-shape weights from a small state machine. rebuild
 * turns the authored parameters, states and transitions into tables of indexes and gives each
 * animated property a slot in flat pose arrays. Each update then runs step, which moves the
 * state's time on, writes the pose, fires events and takes at most one transition. Writing goes
 * through apply, which samples the state's tracks, blends two states while a fade runs and writes
 * back what changed. States begin in enter, whose counter lets step notice that an event has
 * switched the state.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/model/ModelClip.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Log.h"

namespace nb {

NB_DEFINE_COMPONENT(Animator)

void AnimatorParameter::reflect(TypeBuilder<AnimatorParameter>& t) {
    t.field("name", &AnimatorParameter::name)
        .field("type", &AnimatorParameter::type)
        .field("defaultFloat", &AnimatorParameter::defaultFloat)
        .field("defaultInt", &AnimatorParameter::defaultInt)
        .field("defaultBool", &AnimatorParameter::defaultBool);
}
void AnimationBinding::reflect(TypeBuilder<AnimationBinding>& t) {
    t.field("path", &AnimationBinding::path)
        .field("property", &AnimationBinding::property)
        .field("curve", &AnimationBinding::curve);
}
void AnimationClip::reflect(TypeBuilder<AnimationClip>& t) {
    t.field("curves", &AnimationClip::curves).field("length", &AnimationClip::length);
}
void AnimationEvent::reflect(TypeBuilder<AnimationEvent>& t) {
    t.field("time", &AnimationEvent::time).field("method", &AnimationEvent::method);
}
void AnimatorState::reflect(TypeBuilder<AnimatorState>& t) {
    t.field("name", &AnimatorState::name)
        .field("clip", &AnimatorState::clip)
        .field("motion", &AnimatorState::motion)
        .field("loop", &AnimatorState::loop)
        .field("speed", &AnimatorState::speed)
        .field("speedParameter", &AnimatorState::speedParameter)
        .field("events", &AnimatorState::events);
}
void AnimatorCondition::reflect(TypeBuilder<AnimatorCondition>& t) {
    t.field("parameter", &AnimatorCondition::parameter)
        .field("mode", &AnimatorCondition::mode)
        .field("threshold", &AnimatorCondition::threshold);
}
void AnimatorTransition::reflect(TypeBuilder<AnimatorTransition>& t) {
    t.field("from", &AnimatorTransition::from)
        .field("to", &AnimatorTransition::to)
        .field("conditions", &AnimatorTransition::conditions)
        .field("hasExitTime", &AnimatorTransition::hasExitTime)
        .field("exitTime", &AnimatorTransition::exitTime)
        .field("duration", &AnimatorTransition::duration);
}
void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("parameters", &Animator::parameters)
        .field("states", &Animator::states)
        .field("transitions", &Animator::transitions)
        .field("defaultState", &Animator::defaultState)
        .field("speed", &Animator::speed);
}

namespace {

using AT = AnimatorParameterType;

const char* typeName(AT t) { return EnumNames<AT>::names[size_t(t)].data(); }

}  // namespace

// Logs each distinct message once for this animator, since a bad call made every frame would
// otherwise flood the log. rebuild does not clear the list, so rebuilding does not repeat old
// warnings. A message counts as given even when no engine is current to log it.
void Animator::warnOnce(const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
    warned_.push_back(message);
    std::string where = "Animator on \"" + gameObject().name + "\": ";
    if (Engine* e = Engine::currentOrNull()) e->log().warn(where + message);
}

void Animator::awake() { rebuild(); }

// Builds the runtime tables from the authored data and enters the start state. The order matters:
// parameters come first because states and transitions look up their types, and the pose arrays
// are sized after all states have claimed their slots. Calling it again puts parameters back to
// their defaults and restarts the state machine. It writes no pose itself; the next step, play or
// crossFade does that.
void Animator::rebuild() {
    built_ = true;
    params_.clear();
    statesRt_.clear();
    transitionsRt_.clear();

    // params_ gets one entry per authored parameter, in the same order, so an index found by
    // parameterId fits both lists. A trigger starts unset whatever its defaultBool says.
    for (auto& p : parameters) {
        ParamRt r{p.type};
        r.f = p.defaultFloat;
        r.i = p.defaultInt;
        r.b = p.type == AT::Bool && p.defaultBool;
        params_.push_back(r);
    }

    slots_.clear();
    statesRt_.resize(states.size());
    for (size_t s = 0; s < states.size(); ++s) {
        AnimatorState& st = states[s];
        StateRt& rt = statesRt_[s];
        float lastKey = 0.f;
        for (auto& b : st.clip.curves) {
            b.curve.sortKeys();
            // Taken before the target is looked up, so a curve whose child is missing still counts
            // towards the state's length.
            lastKey = std::max(lastKey, b.curve.endTime());
            Transform* target = &transform();
            if (!b.path.empty()) target = transform().find(b.path);
            if (!target) {
                warnOnce("state \"" + st.name + "\": no child \"" + b.path + "\" to animate");
                continue;
            }
            Kind kind = Kind::Position;
            bool euler = false;
            int axis = 0;
            std::string_view p = b.property;
            // Accepts exactly the prefix, a dot and one of x, y or z, and sets kind, euler and
            // axis only on a match: "localScale.y" gives Kind::Scale and axis 1, while
            // "localScale" and "localScale.w" fail.
            auto split = [&](std::string_view prefix, Kind k, bool isEuler) {
                if (p.size() != prefix.size() + 2 || p.substr(0, prefix.size()) != prefix || p[prefix.size()] != '.')
                    return false;
                char c = p.back();
                if (c < 'x' || c > 'z') return false;
                kind = k;
                euler = isEuler;
                axis = c - 'x';
                return true;
            };
            if (p == "active") {
                kind = Kind::Active;
            } else if (!split("localPosition", Kind::Position, false) &&
                       !split("localEulerAngles", Kind::Rotation, true) && !split("localScale", Kind::Scale, false)) {
                warnOnce("state \"" + st.name + "\": unknown property \"" + b.property +
                         "\" (localPosition.x|y|z, localEulerAngles.x|y|z, localScale.x|y|z or active)");
                continue;
            }
            const int slot = slotFor(target, nullptr, kind, kind == Kind::Rotation ? 4 : kind == Kind::Active ? 1 : 3);
            // Curves for different axes of one property share a track, so that Euler angles are
            // put together before they become a quaternion. Curves for x and z give mask 1 | 4 =
            // 5; a second curve for the same axis replaces the first.
            auto it = std::find_if(rt.tracks.begin(), rt.tracks.end(),
                                   [&](const Track& t) { return t.slot == slot && !t.channel && t.euler == euler; });
            if (it == rt.tracks.end()) {
                rt.tracks.push_back(Track{slot, euler});
                it = rt.tracks.end() - 1;
            }
            it->mask |= uint8_t(1u << axis);
            // The track points at the authored curve rather than copying it, so changing the list
            // of states or curves needs another rebuild before the next step.
            it->curves[size_t(axis)] = &b.curve;
        }
        if (st.motion) {
            lastKey = std::max(lastKey, st.motion->length);
            // Channels are added after the curves, so where both drive the same slot the channel
            // is sampled last.
            for (const ClipChannel& ch : st.motion->channels) {
                Transform* target = findTarget(ch.path);
                if (!target) {
                    warnOnce("state \"" + st.name + "\": no node \"" + ch.path + "\" for clip \"" + st.motion->name +
                             "\"");
                    continue;
                }
                int slot = -1;
                switch (ch.target) {
                    case ClipTarget::Translation:
                        slot = slotFor(target, nullptr, Kind::Position, 3);
                        break;
                    case ClipTarget::Rotation:
                        slot = slotFor(target, nullptr, Kind::Rotation, 4);
                        break;
                    case ClipTarget::Scale:
                        slot = slotFor(target, nullptr, Kind::Scale, 3);
                        break;
                    case ClipTarget::Weights: {
                        auto* skin = target->gameObject().getComponent<SkinnedMeshRenderer>();
                        if (!skin) {
                            warnOnce("state \"" + st.name + "\": \"" + ch.path +
                                     "\" has no skinned mesh for its blend-shape weights");
                            continue;
                        }
                        slot = slotFor(target, skin, Kind::Weights, ch.width);
                        break;
                    }
                }
                Track t{slot};
                t.channel = &ch;
                rt.tracks.push_back(t);
            }
        }
        for (const Track& t : rt.tracks)
            if (std::find(rt.slots.begin(), rt.slots.end(), t.slot) == rt.slots.end()) rt.slots.push_back(t.slot);
        // Events call the first component of this object that declares the method.
        for (const AnimationEvent& e : st.events) {
            EventRt ev{e.time, {}, nullptr};
            for (auto& c : gameObject().components())
                if (const MethodInfo* m = c->typeInfo().method(e.method)) {
                    ev.target = c.get();
                    ev.method = m;
                    break;
                }
            if (!ev.method) {
                warnOnce("state \"" + st.name + "\": no component has a callable method \"" + e.method +
                         "\" for its event");
                continue;
            }
            rt.events.push_back(ev);
        }
        // Stable, so events at the same time fire in the order they were authored.
        std::stable_sort(rt.events.begin(), rt.events.end(),
                         [](const EventRt& a, const EventRt& b) { return a.time < b.time; });
        // A negative authored length means that the content decides: curves ending at 1.2 and a
        // motion of 2.0 give 2.0. As lastKey starts at 0, the result is never negative, which the
        // clamp in clipTime relies on.
        rt.length = st.clip.length >= 0.f ? st.clip.length : lastKey;
        rt.speedParam = -1;
        if (!st.speedParameter.empty()) {
            const int id = parameterId(st.speedParameter);
            if (id < 0 || params_[size_t(id)].type != AT::Float)
                warnOnce("state \"" + st.name + "\": speed parameter \"" + st.speedParameter +
                         "\" is not a Float parameter");
            else rt.speedParam = id;
        }
    }
    uint32_t floats = 0;
    for (const Slot& sl : slots_) floats = std::max(floats, sl.offset + sl.width);
    pose_.assign(floats, 0.f);
    fromPose_.assign(floats, 0.f);
    basePose_.assign(floats, 0.f);
    // Done after the loop over the states because a later state may still add slots. apply uses
    // these flags to see whether one side of a fade drives a slot.
    for (StateRt& rt : statesRt_) {
        rt.animates.assign(slots_.size(), 0);
        for (int sl : rt.slots) rt.animates[size_t(sl)] = 1;
    }
    fading_ = false;

    for (auto& t : transitions) {
        TransitionRt rt{};
        // -1 means any state here, but stateId also returns -1 for an unknown name, so the check
        // below looks at the name again.
        rt.from = (t.from == "Any" || t.from == "*") ? -1 : stateId(t.from);
        rt.to = stateId(t.to);
        if ((rt.from < 0 && t.from != "Any" && t.from != "*") || rt.to < 0) {
            warnOnce("transition \"" + t.from + "\" -> \"" + t.to + "\" names an unknown state");
            continue;
        }
        rt.hasExitTime = t.hasExitTime;
        rt.exitTime = t.exitTime;
        rt.duration = std::max(0.f, t.duration);
        bool ok = true;
        for (auto& c : t.conditions) {
            int id = parameterId(c.parameter);
            if (id < 0) {
                warnOnce("transition \"" + t.from + "\" -> \"" + t.to + "\": unknown parameter \"" + c.parameter +
                         "\"");
                // One bad condition drops the whole transition; keeping it without that condition
                // would let it fire too easily.
                ok = false;
                break;
            }
            const AT type = params_[size_t(id)].type;
            // If and IfNot read the bool value and the other modes read a number, so a mode of the
            // wrong kind would test a value that the parameter's setters never change.
            const bool boolish = type == AT::Bool || type == AT::Trigger;
            const bool wantsBool = c.mode == AnimatorConditionMode::If || c.mode == AnimatorConditionMode::IfNot;
            if (boolish != wantsBool) {
                warnOnce("transition \"" + t.from + "\" -> \"" + t.to + "\": condition " +
                         std::string(EnumNames<AnimatorConditionMode>::names[size_t(c.mode)]) + " does not fit " +
                         typeName(type) + " parameter \"" + c.parameter + "\"");
                ok = false;
                break;
            }
            rt.conds.push_back({id, c.mode, c.threshold});
        }
        if (ok) transitionsRt_.push_back(std::move(rt));
    }

    int start = defaultState.empty() ? (states.empty() ? -1 : 0) : stateId(defaultState);
    if (start < 0 && !defaultState.empty()) {
        warnOnce("unknown default state \"" + defaultState + "\"");
        start = states.empty() ? -1 : 0;
    }
    current_ = -1;
    if (start >= 0) enter(start);
}

int Animator::parameterId(std::string_view name) {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

int Animator::stateId(std::string_view name) {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Finds or adds the slot for one property of one target. States that animate the same property
// thereby share one place in the pose arrays, which is what lets a fade blend them entry by entry.
// A new slot starts where the furthest one ends: after a position (3 floats) and a rotation (4),
// the next begins at 7.
int Animator::slotFor(Transform* target, SkinnedMeshRenderer* skin, Kind kind, uint32_t width) {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].target == target && slots_[i].kind == kind) return int(i);
    uint32_t offset = 0;
    for (const Slot& s : slots_) offset = std::max(offset, s.offset + s.width);
    slots_.push_back(Slot{target, skin, kind, offset, width});
    return int(slots_.size() - 1);
}

// A model clip's node path from the animator's object; an animator placed on the model's root node
// itself also finds paths that begin with that node's name.
Transform* Animator::findTarget(const std::string& path) {
    if (Transform* t = transform().find(path)) return t;
    const std::string& self = gameObject().name;
    if (path == self) return &transform();
    // On an object named "Body", the path "Body/Arm" is looked up again as "Arm"; "Bodywork/Arm"
    // is not, because a slash must follow the name.
    if (path.size() > self.size() && path.compare(0, self.size(), self) == 0 && path[self.size()] == '/')
        return transform().find(std::string_view(path).substr(self.size() + 1));
    return nullptr;
}

int Animator::idOrWarn(std::string_view name) {
    ensureBuilt();
    int id = parameterId(name);
    if (id < 0) warnOnce("no parameter \"" + std::string(name) + "\"");
    return id;
}

// Gives a setter its writable entry, or null when the id is out of range or the type is neither a
// nor b; only the wrong type is warned about. There are two types because setBool also accepts a
// trigger; the other setters pass the same one twice.
Animator::ParamRt* Animator::param(int id, AnimatorParameterType a, AnimatorParameterType b, const char* what) {
    ensureBuilt();
    if (id < 0 || size_t(id) >= params_.size()) return nullptr;
    ParamRt& p = params_[size_t(id)];
    if (p.type != a && p.type != b) {
        warnOnce(std::string(what) + " on " + typeName(p.type) + " parameter \"" + parameters[size_t(id)].name + "\"");
        return nullptr;
    }
    return &p;
}

// The getters' lookup neither builds the tables nor checks the type: before the first build they
// return false or 0, and getFloat on an Int parameter gives that parameter's defaultFloat.
const Animator::ParamRt* Animator::param(int id) const {
    if (id < 0 || size_t(id) >= params_.size()) return nullptr;
    return &params_[size_t(id)];
}

void Animator::setBool(int id, bool v) {
    if (ParamRt* p = param(id, AT::Bool, AT::Trigger, "setBool")) p->b = v;
}
bool Animator::getBool(int id) const {
    const ParamRt* p = param(id);
    return p && p->b;
}
void Animator::setTrigger(int id) {
    if (ParamRt* p = param(id, AT::Trigger, AT::Trigger, "setTrigger")) p->b = true;
}
void Animator::resetTrigger(int id) {
    if (ParamRt* p = param(id, AT::Trigger, AT::Trigger, "resetTrigger")) p->b = false;
}
void Animator::setFloat(int id, float v) {
    if (ParamRt* p = param(id, AT::Float, AT::Float, "setFloat")) p->f = v;
}
float Animator::getFloat(int id) const {
    const ParamRt* p = param(id);
    return p ? p->f : 0.f;
}
void Animator::setInteger(int id, int v) {
    if (ParamRt* p = param(id, AT::Int, AT::Int, "setInteger")) p->i = v;
}
int Animator::getInteger(int id) const {
    const ParamRt* p = param(id);
    return p ? p->i : 0;
}

// During a fade this is already the state being faded to. The view points into the state's own
// name, so it must not outlive a change to states.
std::string_view Animator::currentState() const {
    if (current_ < 0 || size_t(current_) >= states.size()) return {};
    return states[size_t(current_)].name;
}

// Not wrapped for loops: 5 seconds into a clip of 2 gives 2.5, so an exit time above 1 waits for
// further rounds. A state of length 0 counts as finished at once.
float Animator::normalizedTime() const {
    if (current_ < 0) return 0.f;
    const float len = statesRt_[size_t(current_)].length;
    return len > 0.f ? time_ / len : 1.f;
}

void Animator::play(std::string_view stateName) {
    ensureBuilt();
    int id = stateId(stateName);
    if (id < 0) {
        warnOnce("play: no state \"" + std::string(stateName) + "\"");
        return;
    }
    play(id);
}

// Cuts to the state at time 0 and shows it straight away, dropping a running fade. Playing the
// current state restarts it. An id out of range is ignored without a warning.
void Animator::play(int id) {
    ensureBuilt();
    if (id < 0 || size_t(id) >= statesRt_.size()) return;
    fading_ = false;
    enter(id);
    apply();
}

void Animator::crossFade(std::string_view stateName, float duration) {
    ensureBuilt();
    int id = stateId(stateName);
    if (id < 0) {
        warnOnce("crossFade: no state \"" + std::string(stateName) + "\"");
        return;
    }
    crossFade(id, duration);
}

void Animator::crossFade(int id, float duration) {
    ensureBuilt();
    if (id < 0 || size_t(id) >= statesRt_.size()) return;
    if (duration <= 0.f) return play(id);
    beginFade(id, duration);
    apply();
}

// Raising the counter tells step and fireEvents that an event switched the state, even when it
// re-entered the same one. eventsFromStart_ makes the next step take in events at time 0.
void Animator::enter(int state) {
    current_ = state;
    time_ = 0.f;
    eventsFromStart_ = true;
    ++entered_;
}

void Animator::beginFade(int state, float duration) {
    // The pose as it stands is the base of the blend; a fade that interrupts another blends from it frozen.
    for (const Slot& s : slots_) readSlot(s, &basePose_[s.offset]);
    // -1 keeps the old side frozen at the base pose. This and fromTime_ must be set before enter,
    // which overwrites current_ and time_.
    fadeFrom_ = fading_ || current_ < 0 ? -1 : current_;
    fromTime_ = time_;
    fading_ = true;
    fadeElapsed_ = 0.f;
    fadeDuration_ = duration;
    enter(state);
}

// True when the exit time, if used, has been reached and every condition is met. With neither, the
// transition can be taken on the first step that tests it. rebuild has already matched modes to
// parameter types.
bool Animator::holds(const TransitionRt& t) const {
    if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
    for (const CondRt& c : t.conds) {
        const ParamRt& p = params_[size_t(c.param)];
        const float v = p.type == AT::Int ? float(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = p.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !p.b;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::update() { step(gameTime().deltaTime()); }

void Animator::step(float dt) {
    ensureBuilt();
    if (current_ < 0) return;
    const float before = time_;
    const bool fromStart = eventsFromStart_;
    const int speedParam = statesRt_[size_t(current_)].speedParam;
    const float paramSpeed = speedParam >= 0 ? params_[size_t(speedParam)].f : 1.f;
    // The factors multiply: with dt 0.02, animator speed 1, state speed 2 and a parameter of 0.5,
    // time moves on by 0.02. A parameter of 0 holds the clip still.
    time_ += dt * speed * states[size_t(current_)].speed * paramSpeed;
    if (fading_) {
        if (fadeFrom_ >= 0) fromTime_ += dt * speed * states[size_t(fadeFrom_)].speed;
        fadeElapsed_ += dt * speed;
        if (fadeElapsed_ >= fadeDuration_) fading_ = false;
    }
    apply();  // the state's pose at its new time, so a clip's last pose is shown before leaving
    // Cleared before the events run, because an event may call play and enter then sets the flag
    // for the new state. Clearing it afterwards would lose that state's events at time 0.
    eventsFromStart_ = false;
    const uint32_t serial = entered_;
    fireEvents(fromStart ? -1.f : before, time_);
    if (serial != entered_) return;  // an event changed the state
    // At most one transition a step, so a chain of states each shows at least one frame.
    for (const TransitionRt& t : transitionsRt_) {
        // A transition from any state is skipped when it leads to the current one; otherwise it
        // would restart that state for as long as its conditions hold.
        if (t.from >= 0 ? t.from != current_ : t.to == current_) continue;
        if (!holds(t)) continue;
        // Triggers are used up only when a transition is taken; a failed test leaves them set for
        // a later step.
        for (const CondRt& c : t.conds)
            if (params_[size_t(c.param)].type == AT::Trigger) params_[size_t(c.param)].b = false;
        if (t.duration > 0.f) {
            beginFade(t.to, t.duration);
        } else {
            fading_ = false;
            enter(t.to);
        }
        apply();
        break;
    }
}

// Fires the events of the current state whose times lie in (from, to] of its clip time, loop by loop.
// `from` below 0 takes in events at time 0 (the state was just entered).
void Animator::fireEvents(float from, float to) {
    const int state = current_;
    const StateRt& rt = statesRt_[size_t(state)];
    if (rt.events.empty() || to <= from) return;
    const uint32_t serial = entered_;
    auto fire = [&](float a, float b) {
        for (const EventRt& e : rt.events) {
            // The start is left out and the end taken in, so an event lying exactly where one step
            // ends does not fire again in the next.
            if (e.time <= a || e.time > b) continue;
            if (Component* c = e.target.get())
                engine().guarded(e.method->name.c_str(), *c, [&] { e.method->call(*c); });
            if (serial != entered_) return false;
        }
        return true;
    };
    const float len = rt.length;
    if (!states[size_t(state)].loop || len <= 0.f) {
        fire(from, to);
        return;
    }
    // A looping clip fires each loop's events once; a huge step fires a few loops, not thousands.
    const double first = std::floor(std::max(0.f, from) / len);
    // For a clip of 2 and a step from 1.5 to 4.5, round 0 fires events in (1.5, 2], round 1 those
    // from 0 to 2, and round 2 those from 0 to 0.5.
    for (int k = 0; k < 8; ++k) {
        const double cycle = (first + k) * len;
        const float b = float(std::min<double>(to - cycle, len));
        if (!fire(k == 0 ? float(from - cycle) : -1.f, b)) return;  // later loops take in time 0
        if (to - cycle < len) return;  // ending on the loop point also takes in the next loop's time 0
    }
}

// A looping time is wrapped into the clip: 5 in a clip of 2 gives 1, and -0.5 gives 1.5 because
// floor rounds down. Without looping, the time stops at either end.
float Animator::clipTime(int state, float time) const {
    const float len = statesRt_[size_t(state)].length;
    if (states[size_t(state)].loop && len > 0.f) return time - std::floor(time / len) * len;
    return std::clamp(time, 0.f, len);
}

// Writes the state's animated values at `time` into `pose`; the entries hold the starting values
// (axes a curve does not animate keep them).
void Animator::sample(int state, float time, std::vector<float>& pose) const {
    const StateRt& st = statesRt_[size_t(state)];
    const float t = clipTime(state, time);
    for (const Track& tr : st.tracks) {
        const Slot& s = slots_[size_t(tr.slot)];
        float* v = &pose[s.offset];
        if (tr.channel) {
            tr.channel->sample(t, v);
            continue;
        }
        if (tr.euler) {
            // The rotation held so far is turned into angles first so that axes without a curve
            // keep theirs. Quat takes w first, while the pose stores x, y, z, w.
            Vec3 e = math::toEuler(Quat(v[3], v[0], v[1], v[2]));
            for (size_t a = 0; a < 3; ++a)
                if (tr.mask & (1u << a)) e[int(a)] = tr.curves[a]->evaluate(t);
            const Quat q = math::fromEuler(e);
            v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
            continue;
        }
        for (size_t a = 0; a < 3; ++a)
            if (tr.mask & (1u << a)) v[a] = tr.curves[a]->evaluate(t);
    }
}

void Animator::readSlot(const Slot& s, float* out) const {
    Transform* target = s.target.get();
    if (!target) return;
    switch (s.kind) {
        case Kind::Position: {
            const Vec3 p = target->localPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            break;
        }
        case Kind::Rotation: {
            const Quat q = target->localRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            break;
        }
        case Kind::Scale: {
            const Vec3 p = target->localScale();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            break;
        }
        case Kind::Active:
            out[0] = target->gameObject().activeSelf() ? 1.f : 0.f;
            break;
        case Kind::Weights:
            // The pose holds weights as fractions of the renderer's percentage: 50 becomes 0.5
            // here, and writeSlot multiplies it back.
            if (SkinnedMeshRenderer* skin = s.skin.get())
                for (uint32_t i = 0; i < s.width; ++i) out[i] = skin->getBlendShapeWeight(int(i)) * 0.01f;
            break;
    }
}

// Only what changed is written: an unchanged pose would bump the transform's change stamp and make
// physics resync a resting object.
void Animator::writeSlot(const Slot& s, const float* v) {
    Transform* target = s.target.get();
    if (!target) return;
    switch (s.kind) {
        case Kind::Position: {
            const Vec3 p(v[0], v[1], v[2]);
            if (p != target->localPosition()) target->setLocalPosition(p);
            break;
        }
        case Kind::Rotation: {
            const Quat q = glm::normalize(Quat(v[3], v[0], v[1], v[2]));
            if (math::angle(q, target->localRotation()) > 1e-4f) target->setLocalRotation(q);
            break;
        }
        case Kind::Scale: {
            const Vec3 p(v[0], v[1], v[2]);
            if (p != target->localScale()) target->setLocalScale(p);
            break;
        }
        case Kind::Active: {
            const bool on = v[0] > 0.5f;
            if (target->gameObject().activeSelf() != on) target->gameObject().setActive(on);
            break;
        }
        case Kind::Weights:
            if (SkinnedMeshRenderer* skin = s.skin.get())
                for (uint32_t i = 0; i < s.width; ++i)
                    if (skin->getBlendShapeWeight(int(i)) != v[i] * 100.f)
                        skin->setBlendShapeWeight(int(i), v[i] * 100.f);
            break;
    }
}

void Animator::apply() {
    if (current_ < 0) return;
    const StateRt& st = statesRt_[size_t(current_)];
    if (!fading_) {
        // Read first so that axes without a curve keep the value the object has now, even if other
        // code moved it since the last frame. Slots this state does not animate are left alone, so
        // what an earlier state wrote there stays.
        for (int sl : st.slots) readSlot(slots_[size_t(sl)], &pose_[slots_[size_t(sl)].offset]);
        sample(current_, time_, pose_);
        for (int sl : st.slots) writeSlot(slots_[size_t(sl)], &pose_[slots_[size_t(sl)].offset]);
        return;
    }
    // Both sides start from the pose the fade began with; what one side does not animate blends to it.
    const float w = fadeDuration_ > 0.f ? std::clamp(fadeElapsed_ / fadeDuration_, 0.f, 1.f) : 1.f;
    // Both poses are refilled each time because sample overwrites only the animated entries and
    // pose_ still holds the last blend.
    std::copy(basePose_.begin(), basePose_.end(), fromPose_.begin());
    std::copy(basePose_.begin(), basePose_.end(), pose_.begin());
    const StateRt* from = fadeFrom_ >= 0 ? &statesRt_[size_t(fadeFrom_)] : nullptr;
    if (from) sample(fadeFrom_, fromTime_, fromPose_);
    sample(current_, time_, pose_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        // A slot that neither side animates is not written, so other code can move it during the
        // fade.
        if (!st.animates[i] && !(from && from->animates[i])) continue;
        const float* a = &fromPose_[s.offset];
        float* b = &pose_[s.offset];
        switch (s.kind) {
            case Kind::Rotation: {
                const Quat q = glm::slerp(Quat(a[3], a[0], a[1], a[2]), Quat(b[3], b[0], b[1], b[2]), w);
                b[0] = q.x, b[1] = q.y, b[2] = q.z, b[3] = q.w;
                break;
            }
            case Kind::Active:
                if (!st.animates[i]) b[0] = a[0];  // switches follow the state that sets them
                break;
            default:
                // With a fade of 0.5 that has run for 0.125, w is 0.25, so going from 2 to 6 gives
                // 3.
                for (uint32_t k = 0; k < s.width; ++k) b[k] = a[k] + (b[k] - a[k]) * w;
        }
        writeSlot(s, b);
    }
}

}  // namespace nb
