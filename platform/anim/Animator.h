#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class ModelClip;
struct ClipChannel;
struct MethodInfo;
class SkinnedMeshRenderer;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    NB_STRUCT(AnimatorParameter)
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;
};

// One animated value: `property` of the object at `path` below the animator's object ("" = itself).
// Properties: localPosition.x|y|z, localEulerAngles.x|y|z, localScale.x|y|z, active (> 0.5 = active).
struct AnimationBinding {
    NB_STRUCT(AnimationBinding)
    std::string path;
    std::string property;
    AnimationCurve curve;
};

struct AnimationClip {
    NB_STRUCT(AnimationClip)
    std::vector<AnimationBinding> curves;
    float length = -1.f;  // seconds; negative = the last key of any curve
};

// Calls the method `method` (a callable method of a component on the animator's object, the first that
// declares it) when the state's clip time passes `time` seconds; in a looping state, on every loop.
struct AnimationEvent {
    NB_STRUCT(AnimationEvent)
    float time = 0.f;
    std::string method;
};

// A state plays its inline `clip` and/or `motion`, a clip of an imported model ("models/runner.glb#Run",
// whose node paths are taken from the animator's object: put the animator on the object that names the
// model). Model clips move, turn and scale nodes and set blend-shape weights.
struct AnimatorState {
    NB_STRUCT(AnimatorState)
    std::string name;
    AnimationClip clip;
    std::shared_ptr<ModelClip> motion;
    bool loop = false;
    float speed = 1.f;
    // Optional: the name of a Float parameter that multiplies `speed` while the state plays, so code
    // can make one figure play faster or slower (setFloat("speed", 0.5f) with "speedParameter": "speed").
    // A parameter that is unknown or not a Float is logged once and ignored.
    std::string speedParameter;
    std::vector<AnimationEvent> events;
};

// If/IfNot read a Bool or Trigger; Greater/Less/Equals/NotEqual compare a Float or Int with `threshold`.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    NB_STRUCT(AnimatorCondition)
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.f;
};

// From a state (or "Any": from every state but the target) to another when every condition holds and,
// with hasExitTime, once the state's normalised time reaches exitTime. With a duration (seconds) the
// pose crossfades from the old state, which keeps playing, to the new one; without, it switches at once.
// The triggers the conditions read are consumed.
struct AnimatorTransition {
    NB_STRUCT(AnimatorTransition)
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;
    float duration = 0.f;
};

// A small state machine of clips driven by named parameters. Definitions are resolved to indices the
// first time the animator is used (awake, or the first call); after changing them in code call rebuild().
// Errors in definitions (an unknown state, parameter, property or path) are logged once and the entry skipped.
class Animator : public Behaviour {
    NB_COMPONENT(Animator)
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
    float speed = 1.f;

    void awake() override;
    void update() override;

    // Advances time by dt (scaled by speed) and applies the pose; then takes a transition if one is due
    // and applies the new state's first pose at once.
    void step(float dt);
    void rebuild();

    int parameterId(std::string_view name);  // -1 when unknown
    void setBool(std::string_view name, bool v) { setBool(idOrWarn(name), v); }
    void setBool(int id, bool v);
    bool getBool(std::string_view name) { return getBool(idOrWarn(name)); }
    bool getBool(int id) const;
    void setTrigger(std::string_view name) { setTrigger(idOrWarn(name)); }
    void setTrigger(int id);
    void resetTrigger(std::string_view name) { resetTrigger(idOrWarn(name)); }
    void resetTrigger(int id);
    void setFloat(std::string_view name, float v) { setFloat(idOrWarn(name), v); }
    void setFloat(int id, float v);
    float getFloat(std::string_view name) { return getFloat(idOrWarn(name)); }
    float getFloat(int id) const;
    void setInteger(std::string_view name, int v) { setInteger(idOrWarn(name), v); }
    void setInteger(int id, int v);
    int getInteger(std::string_view name) { return getInteger(idOrWarn(name)); }
    int getInteger(int id) const;

    int stateId(std::string_view name);  // -1 when unknown
    // Enters the state at its start (unknown names are logged and ignored).
    void play(std::string_view stateName);
    void play(int stateId);
    // Enters the state at its start and blends to it over `duration` seconds from the current pose.
    void crossFade(std::string_view stateName, float duration);
    void crossFade(int stateId, float duration);
    bool isInTransition() const { return fading_; }
    std::string_view currentState() const;
    int currentStateId() const { return current_; }
    bool isInState(std::string_view name) const { return currentState() == name; }
    float stateTime() const { return time_; }
    float normalizedTime() const;

private:
    // One animated quantity of one target; its values sit at `offset` in the pose buffers.
    enum class Kind : uint8_t { Position, Rotation, Scale, Active, Weights };
    struct Slot {
        Handle<Transform> target;
        Handle<SkinnedMeshRenderer> skin;  // Weights
        Kind kind;
        uint32_t offset;
        uint32_t width;
    };
    // An inline curve track (per-axis curves; Euler curves drive a Rotation slot) or a model channel.
    struct Track {
        int slot;
        bool euler = false;
        uint8_t mask = 0;  // which of x, y, z are animated
        std::array<const AnimationCurve*, 3> curves{};
        const ClipChannel* channel = nullptr;
    };
    struct EventRt {
        float time;
        Handle<Component> target;
        const MethodInfo* method;
    };
    struct StateRt {
        float length = 0.f;
        int speedParam = -1;  // Float parameter multiplying the state's speed, or -1
        std::vector<Track> tracks;
        std::vector<int> slots;         // the slots its tracks write, once each
        std::vector<uint8_t> animates;  // per slot of the animator
        std::vector<EventRt> events;    // by time
    };
    struct CondRt {
        int param;
        AnimatorConditionMode mode;
        float threshold;
    };
    struct TransitionRt {
        int from;  // -1: any state
        int to;
        bool hasExitTime;
        float exitTime;
        float duration;
        std::vector<CondRt> conds;
    };
    struct ParamRt {
        AnimatorParameterType type;
        float f = 0.f;
        int i = 0;
        bool b = false;
    };

    void ensureBuilt() {
        if (!built_) rebuild();
    }
    int idOrWarn(std::string_view name);
    ParamRt* param(int id, AnimatorParameterType a, AnimatorParameterType b, const char* what);
    const ParamRt* param(int id) const;
    bool holds(const TransitionRt& t) const;
    void enter(int state);
    void beginFade(int state, float duration);
    void apply();
    float clipTime(int state, float time) const;
    void sample(int state, float time, std::vector<float>& pose) const;
    void readSlot(const Slot& s, float* out) const;
    void writeSlot(const Slot& s, const float* v);
    void fireEvents(float from, float to);
    int slotFor(Transform* target, SkinnedMeshRenderer* skin, Kind kind, uint32_t width);
    Transform* findTarget(const std::string& path);
    void warnOnce(const std::string& message);

    bool built_ = false;
    std::vector<ParamRt> params_;
    std::vector<StateRt> statesRt_;
    std::vector<TransitionRt> transitionsRt_;
    std::vector<Slot> slots_;
    std::vector<float> pose_, fromPose_, basePose_;  // sized once by rebuild
    std::vector<std::string> warned_;
    int current_ = -1;
    float time_ = 0.f;
    bool eventsFromStart_ = false;  // the state was just entered: events at time 0 are due
    uint32_t entered_ = 0;          // counts state changes, so an event handler that changes state stops the rest
    // Crossfade: from `fadeFrom_` (still playing at fromTime_, or -1 for the pose frozen in basePose_).
    bool fading_ = false;
    int fadeFrom_ = -1;
    float fromTime_ = 0.f;
    float fadeElapsed_ = 0.f;
    float fadeDuration_ = 0.f;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<AnimatorParameterType> {
    static constexpr std::array<std::string_view, 4> names{"Float", "Int", "Bool", "Trigger"};
};
template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr std::array<std::string_view, 6> names{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
};

}  // namespace nb
