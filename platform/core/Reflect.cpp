/*
 * Turns JSON from content into field values and back, driven by the tables that TypeBuilder fills.
 * readStruct looks up each key and hands its value to that field's reader, which may lead back
 * here for colours, number lists, nested structs or method bindings. Errors go through ctx.fail,
 * which throws, while LoadScope objects keep the path to the value being read. A method binding is
 * read in two stages: names and argument at once, component and method in a callback once the
 * target can be found.
 */
#include "platform/core/Reflect.h"

#include <array>
#include <charconv>
#include <string_view>

namespace nb {

namespace {

// "#RRGGBB" or "#RRGGBBAA", two hex digits per channel and nothing else (no sign, space or lone digit).
bool parseHexColour(std::string_view s, std::array<unsigned, 4>& rgba) {
    // Seven characters are "#" and three pairs, nine are "#" and four. With seven, rgba[3] is not
    // touched, so the caller's alpha stands.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const char* first = s.data() + i;
        const auto [end, ec] = std::from_chars(first, first + 2, rgba[k], 16);
        // from_chars stops at the first character that is not a digit: for "1G" it succeeds with 1
        // but ends one character early, which only the end check catches.
        if (ec != std::errc{} || end != first + 2) return false;
    }
    return true;
}

}  // namespace

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        // Binary and discarded values end up here.
        default:
            return "an unsupported value";
    }
}

void readFloats(float* out, int n, const Json& j, LoadContext& ctx, const char* what) {
    if (!j.is_array() || int(j.size()) != n)
        ctx.fail("expected a list of " + std::to_string(n) + " " + what + ", found " + jsonTypeName(j) +
                 (j.is_array() ? " of " + std::to_string(j.size()) : ""));
    // Elements are stored as they are read, so when a later one fails, the earlier ones have
    // already been written to out.
    for (int i = 0; i < n; ++i) {
        if (!j[size_t(i)].is_number()) {
            LoadScope s(ctx, size_t(i));
            ctx.fail("expected a number, found " + jsonTypeName(j[size_t(i)]));
        }
        LoadScope s(ctx, size_t(i));
        out[i] = finiteNumber<float>(j[size_t(i)], ctx);
    }
}

void FieldCodec<Color>::read(Color& c, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts at 255, so "#FF8000" gives 255, 128, 0, 255 and reads as about (1, 0.5, 0,
        // 1).
        std::array<unsigned, 4> v{0, 0, 0, 255};
        if (!parseHexColour(s, v)) ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
        c = Color{v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ctx.fail("expected a colour ([r, g, b], [r, g, b, a] or \"#RRGGBB\"), found " + jsonTypeName(j));
    // A list of three leaves alpha at 1. List values are taken as they stand, neither divided by
    // 255 nor clamped.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            LoadScope s(ctx, i);
            ctx.fail("expected a number, found " + jsonTypeName(j[i]));
        }
        LoadScope s(ctx, i);
        v[i] = finiteNumber<float>(j[i], ctx);
    }
    c = Color{v[0], v[1], v[2], v[3]};
}

void readStruct(const TypeInfo& info, void* self, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected an object, found " + jsonTypeName(j));
    // Only keys present in the JSON are visited, so a field that content leaves out keeps the
    // value it had.
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadScope s(ctx, it.key());
        const FieldInfo* f = info.field(it.key());
        if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + info.name);
        // self is untyped here: it must point to an object of the type info describes, because the
        // reader casts it back without a check.
        f->read(self, it.value(), ctx);
    }
}

Json writeStruct(const TypeInfo& info, const void* self) {
    Json o = Json::object();
    for (auto& f : info.fields) o[f.name] = f.write(self);
    return o;
}

bool MethodBinding::call() const {
    Component* c = target.get();
    if (!c) return false;
    if (argumentMethod) {
        // An object argument is a weak handle and may have emptied since loading. Numbers and
        // texts are held by value and need no such test.
        if (argumentMethod->kind == MethodArgumentKind::Object && !argument.object) return false;
        argumentMethod->call(*c, argument);
        return true;
    }
    if (!method) return false;
    method->call(*c);
    return true;
}

namespace {

const char* argumentKindName(MethodArgumentKind k) {
    switch (k) {
        case MethodArgumentKind::Object:
            return "an object";
        case MethodArgumentKind::Number:
            return "a number";
        case MethodArgumentKind::Text:
            return "a text";
    }
    return "?";
}

// Reads a binding's "argument": an object reference, a number or {"text": ...}; returns its kind.
MethodArgumentKind readArgument(MethodArgument& a, const Json& j, LoadContext& ctx) {
    LoadScope s(ctx, "argument");
    if (j.is_number()) {
        a.number = j.get<float>();
        return MethodArgumentKind::Number;
    }
    if (j.is_object() && j.contains("text")) {
        if (j.size() != 1 || !j["text"].is_string()) ctx.fail("expected {\"text\": string}");
        a.text = j["text"].get<std::string>();
        return MethodArgumentKind::Text;
    }
    if (j.is_string() || (j.is_object() && j.contains("template"))) {
        // For an id string the handle is filled by a later callback that keeps its address, so a
        // must stay where it is until then. The kind is known at once.
        FieldCodec<Handle<GameObject>>::read(a.object, j, ctx);
        return MethodArgumentKind::Object;
    }
    ctx.fail("expected an object reference, a number or {\"text\": ...}, found " + jsonTypeName(j));
    return MethodArgumentKind::Object;  // not reached: fail throws
}

}  // namespace

void FieldCodec<MethodBinding>::read(MethodBinding& b, const Json& j, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("method") || !j["target"].is_string() ||
        !j["method"].is_string())
        ctx.fail("expected a method binding {\"target\": id, \"method\": name}, found " + jsonTypeName(j));
    // Checking every key makes a misspelt "arguments" an error; otherwise the binding would
    // silently load as one without an argument.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "argument") {
            LoadScope s(ctx, it.key());
            ctx.fail("unknown field \"" + it.key() + "\" of a method binding");
        }
    b.methodName = j["method"].get<std::string>();
    // Both pointers stay null until the callback sets one of them, so a binding read again keeps
    // nothing from its former method.
    b.method = nullptr;
    b.argumentMethod = nullptr;
    b.argument = {};
    const bool withArgument = j.contains("argument");
    MethodArgumentKind kind{};
    if (withArgument) kind = readArgument(b.argument, j["argument"], ctx);
    std::string target = j["target"].get<std::string>();
    // The callback may run after this function has returned, so it copies the locals but points at
    // b itself. The binding must not move before then; the list codec sizes its vector first for
    // this reason.
    MethodBinding* out = &b;
    LoadScope s(ctx, "method");
    ctx.resolveReference(target, [out, target, withArgument, kind](Object* o) -> std::string {
        GameObject* go = dynamic_cast<GameObject*>(o);
        // The id may name a component; its owner is then searched, so the method may be found on a
        // sibling component.
        if (!go)
            if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
        if (!go) return "\"" + target + "\" is not an object";
        // Components are tried in order and the first that declares the name decides. If its
        // method differs in taking an argument, or in the argument's kind, the search ends with an
        // error text; an empty string means success.
        for (auto& c : go->components()) {
            if (!withArgument) {
                if (const MethodInfo* m = c->typeInfo().method(out->methodName)) {
                    out->target = c.get();
                    out->method = m;
                    return {};
                }
                if (c->typeInfo().argumentMethod(out->methodName))
                    return "\"" + out->methodName + "\" of \"" + target +
                           "\" takes an argument, and the binding gives none";
            } else if (const ArgumentMethodInfo* m = c->typeInfo().argumentMethod(out->methodName)) {
                if (m->kind != kind)
                    return "\"" + out->methodName + "\" of \"" + target + "\" takes " + argumentKindName(m->kind) +
                           ", the binding gives " + argumentKindName(kind);
                out->target = c.get();
                out->argumentMethod = m;
                return {};
            } else if (c->typeInfo().method(out->methodName)) {
                return "\"" + out->methodName + "\" of \"" + target + "\" takes no argument, and the binding gives one";
            }
        }
        return "no component of \"" + target + "\" has a callable method \"" + out->methodName + "\"";
    });
}

Json FieldCodec<MethodBinding>::write(const MethodBinding& b) {
    Json j{{"method", b.methodName}};
    if (b.argumentMethod) {
        switch (b.argumentMethod->kind) {
            case MethodArgumentKind::Object:
                // The handle may have emptied since loading, in which case null is written.
                j["argument"] = b.argument.object ? Json(b.argument.object->name) : Json(nullptr);
                break;
            case MethodArgumentKind::Number:
                j["argument"] = b.argument.number;
                break;
            case MethodArgumentKind::Text:
                j["argument"] = Json{{"text", b.argument.text}};
                break;
        }
    }
    return j;
}

ComponentRegistry& ComponentRegistry::instance() {
    // Built on the first call, so a static initialiser in another source file can register types
    // whatever the initialisation order.
    static ComponentRegistry r;
    return r;
}

// Only the address is kept, so info must live as long as the registry, as the static from
// typeInfoOf does. A second type with the same name replaces the first.
void ComponentRegistry::add(const TypeInfo& info) { types_[info.name] = &info; }

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    // The map is ordered by key, so the names come out sorted.
    for (auto& [n, _] : types_) out.push_back(n);
    return out;
}

void cloneFields(Component& dst, const Component& src, CloneContext& ctx) {
    const TypeInfo& info = src.typeInfo();
    // The table comes from src, and its functions cast both pointers to that class, so dst must be
    // of the same type. They must be passed as Component pointers, since TypeBuilder::cast turns
    // the void pointer back into a Component before going down to the class.
    for (auto& f : info.fields) f.clone(static_cast<Component*>(&dst), static_cast<const Component*>(&src), ctx);
}

Json writeFields(const Component& c) {
    Json o = Json::object();
    for (auto& f : c.typeInfo().fields) o[f.name] = f.write(static_cast<const Component*>(&c));
    return o;
}

}  // namespace nb
