/*
 * Turns axis entries written in content into definitions held by the input service. The two codecs
 * translate key and pad names to enum values on loading and back to names on writing, and the
 * reflect functions tie them and the plain settings to content fields. On waking, the component
 * hands its entries to Input::defineAxis in list order. Names are thus checked at load, while dead
 * zones are clamped only when the axis is defined.
 */
#include "platform/input/InputAxes.h"

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"

NB_DECLARE_FIELD_TYPE(nb::Key)
NB_DECLARE_FIELD_TYPE(nb::PadControl)

namespace nb {

// Keys and pad controls are written by name in content.
template <>
struct FieldCodec<Key, void> {
    static std::string describe() { return "a key name"; }
    static void read(Key& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a key name, found " + jsonTypeName(j));
        v = keyFromName(j.get<std::string>());
        if (v == Key::None) ctx.fail("unknown key \"" + j.get<std::string>() + "\"");
    }
    static void clone(Key& d, const Key& s, CloneContext&) { d = s; }
    static Json write(const Key& v) { return std::string(keyName(v)); }
};

template <>
struct FieldCodec<PadControl, void> {
    static std::string describe() { return "a game-pad control name"; }
    static void read(PadControl& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a game-pad control name, found " + jsonTypeName(j));
        const std::string s = j.get<std::string>();
        v = padControlFromName(s);
        // An empty name passes as None, leaving the axis without a pad; other text that maps to
        // None is an error.
        if (v == PadControl::None && !s.empty())
            ctx.fail("unknown game-pad control \"" + s +
                     "\" (one of: leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
    }
    static void clone(PadControl& d, const PadControl& s, CloneContext&) { d = s; }
    static Json write(const PadControl& v) { return std::string(padControlName(v)); }
};

NB_DEFINE_FIELD_TYPE(Key)
NB_DEFINE_FIELD_TYPE(PadControl)

void InputAxisSpec::reflect(TypeBuilder<InputAxisSpec>& t) {
    t.field("name", &InputAxisSpec::name)
        .field("positive", &InputAxisSpec::positive)
        .field("negative", &InputAxisSpec::negative)
        .field("pad", &InputAxisSpec::pad)
        .field("invertPad", &InputAxisSpec::invertPad)
        .field("deadZone", &InputAxisSpec::deadZone)
        .field("smooth", &InputAxisSpec::smooth);
}

NB_DEFINE_COMPONENT(InputAxes)
void InputAxes::reflect(TypeBuilder<InputAxes>& t) { t.field("axes", &InputAxes::axes); }

void InputAxes::awake() { apply(); }

void InputAxes::apply() {
    Input* input = gameObject().engine().services().input;
    if (!input) return;  // no input service (a tool run): nothing to steer
    // The braces fill AxisDefinition by position, so their order must match its members. If two
    // entries share a name, the later one wins under the same id.
    for (const InputAxisSpec& a : axes)
        input->defineAxis({a.name, a.positive, a.negative, a.pad, a.invertPad, a.deadZone, a.smooth});
}

}  // namespace nb
