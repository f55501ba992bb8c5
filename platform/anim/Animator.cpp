#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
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
void AnimatorState::reflect(TypeBuilder<AnimatorState>& t) {
    t.field("name", &AnimatorState::name)
        .field("clip", &AnimatorState::clip)
        .field("loop", &AnimatorState::loop)
        .field("speed", &AnimatorState::speed)
        .field("speedParameter", &AnimatorState::speedParameter);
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
        .field("exitTime", &AnimatorTransition::exitTime);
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

void Animator::warnOnce(const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end()) return;
    warned_.push_back(message);
    std::string where = "Animator on \"" + gameObject().name + "\": ";
    if (Engine* e = Engine::currentOrNull()) e->log().warn(where + message);
}

void Animator::awake() { rebuild(); }

void Animator::rebuild() {
    built_ = true;
    params_.clear();
    statesRt_.clear();
    transitionsRt_.clear();

    for (auto& p : parameters) {
        ParamRt r{p.type};
        r.f = p.defaultFloat;
        r.i = p.defaultInt;
        r.b = p.type == AT::Bool && p.defaultBool;
        params_.push_back(r);
    }

    statesRt_.resize(states.size());
    for (size_t s = 0; s < states.size(); ++s) {
        AnimatorState& st = states[s];
        StateRt& rt = statesRt_[s];
        float lastKey = 0.f;
        for (auto& b : st.clip.curves) {
            b.curve.sortKeys();
            lastKey = std::max(lastKey, b.curve.endTime());
            Transform* target = &transform();
            if (!b.path.empty()) target = transform().find(b.path);
            if (!target) {
                warnOnce("state \"" + st.name + "\": no child \"" + b.path + "\" to animate");
                continue;
            }
            Prop prop;
            int axis = 0;
            std::string_view p = b.property;
            auto split = [&](std::string_view prefix, Prop kind) {
                if (p.size() != prefix.size() + 2 || p.substr(0, prefix.size()) != prefix || p[prefix.size()] != '.')
                    return false;
                char c = p.back();
                if (c < 'x' || c > 'z') return false;
                prop = kind;
                axis = c - 'x';
                return true;
            };
            if (p == "active") {
                prop = Prop::Active;
            } else if (!split("localPosition", Prop::Position) && !split("localEulerAngles", Prop::Euler) &&
                       !split("localScale", Prop::Scale)) {
                warnOnce("state \"" + st.name + "\": unknown property \"" + b.property +
                         "\" (localPosition.x|y|z, localEulerAngles.x|y|z, localScale.x|y|z or active)");
                continue;
            }
            auto it = std::find_if(rt.tracks.begin(), rt.tracks.end(),
                                   [&](const Track& t) { return t.target == target && t.prop == prop; });
            if (it == rt.tracks.end()) {
                rt.tracks.push_back(Track{target, prop});
                it = rt.tracks.end() - 1;
            }
            it->mask |= uint8_t(1u << axis);
            it->curves[size_t(axis)] = &b.curve;
        }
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

    for (auto& t : transitions) {
        TransitionRt rt{};
        rt.from = (t.from == "Any" || t.from == "*") ? -1 : stateId(t.from);
        rt.to = stateId(t.to);
        if ((rt.from < 0 && t.from != "Any" && t.from != "*") || rt.to < 0) {
            warnOnce("transition \"" + t.from + "\" -> \"" + t.to + "\" names an unknown state");
            continue;
        }
        rt.hasExitTime = t.hasExitTime;
        rt.exitTime = t.exitTime;
        bool ok = true;
        for (auto& c : t.conditions) {
            int id = parameterId(c.parameter);
            if (id < 0) {
                warnOnce("transition \"" + t.from + "\" -> \"" + t.to + "\": unknown parameter \"" + c.parameter +
                         "\"");
                ok = false;
                break;
            }
            const AT type = params_[size_t(id)].type;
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

int Animator::idOrWarn(std::string_view name) {
    ensureBuilt();
    int id = parameterId(name);
    if (id < 0) warnOnce("no parameter \"" + std::string(name) + "\"");
    return id;
}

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

std::string_view Animator::currentState() const {
    if (current_ < 0 || size_t(current_) >= states.size()) return {};
    return states[size_t(current_)].name;
}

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

void Animator::play(int id) {
    ensureBuilt();
    if (id < 0 || size_t(id) >= statesRt_.size()) return;
    enter(id);
    apply();
}

void Animator::enter(int state) {
    current_ = state;
    time_ = 0.f;
}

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
    const int speedParam = statesRt_[size_t(current_)].speedParam;
    const float paramSpeed = speedParam >= 0 ? params_[size_t(speedParam)].f : 1.f;
    time_ += dt * speed * states[size_t(current_)].speed * paramSpeed;
    apply();  // the state's pose at its new time, so a clip's last pose is shown before leaving
    // At most one transition a step, so a chain of states each shows at least one frame.
    for (const TransitionRt& t : transitionsRt_) {
        if (t.from >= 0 ? t.from != current_ : t.to == current_) continue;
        if (!holds(t)) continue;
        for (const CondRt& c : t.conds)
            if (params_[size_t(c.param)].type == AT::Trigger) params_[size_t(c.param)].b = false;
        enter(t.to);
        apply();
        break;
    }
}

void Animator::apply() {
    if (current_ < 0) return;
    const StateRt& st = statesRt_[size_t(current_)];
    const bool loop = states[size_t(current_)].loop;
    float t = time_;
    if (loop && st.length > 0.f) t = time_ - std::floor(time_ / st.length) * st.length;
    else t = std::clamp(t, 0.f, st.length);
    for (const Track& tr : st.tracks) {
        Transform* target = tr.target.get();
        if (!target) continue;
        // Only the animated axes change; writing an unchanged pose would bump the transform's change
        // stamp and make physics resync a resting object.
        auto mix = [&](Vec3 v) {
            for (size_t a = 0; a < 3; ++a)
                if (tr.mask & (1u << a)) v[int(a)] = tr.curves[a]->evaluate(t);
            return v;
        };
        switch (tr.prop) {
            case Prop::Position: {
                const Vec3 cur = target->localPosition(), v = mix(cur);
                if (v != cur) target->setLocalPosition(v);
                break;
            }
            case Prop::Euler: {
                const Vec3 cur = target->localEulerAngles(), v = mix(cur);
                if (math::angle(math::fromEuler(v), target->localRotation()) > 1e-4f) target->setLocalEulerAngles(v);
                break;
            }
            case Prop::Scale: {
                const Vec3 cur = target->localScale(), v = mix(cur);
                if (v != cur) target->setLocalScale(v);
                break;
            }
            case Prop::Active: {
                const bool on = tr.curves[0]->evaluate(t) > 0.5f;
                if (target->gameObject().activeSelf() != on) target->gameObject().setActive(on);
                break;
            }
        }
    }
}

}  // namespace nb
