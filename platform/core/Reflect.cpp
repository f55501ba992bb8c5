/*
 * Turns JSON into the members of reflected classes and back, and keeps the type records this works
 * from. A class's reflect function fills a TypeInfo through addField and addMethod; readStruct
 * then looks up each JSON key there, readField checks its range, and the field's FieldType writes
 * through an untyped pointer to the member. References by id and method bindings are settled
 * later, in resolveReference callbacks, so their members must not move until then. Cloning walks
 * the same records and remaps references through the CloneContext. Field types and records have
 * static lifetime, since others point at them.
 */
#include "platform/core/Reflect.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/FieldCodec.h"

namespace nb {

namespace {

// "#RRGGBB" or "#RRGGBBAA", two hex digits per channel and nothing else (no sign, space or lone digit).
bool parseHexColour(std::string_view s, std::array<unsigned, 4>& rgba) {
    // The length test leaves whole pairs, 3 for "#FF8000" and 4 with alpha, so k stays below 4.
    // Six digits write the first three channels and leave rgba[3] as the caller set it.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const char* first = s.data() + i;
        // Each call sees a window of two characters. from_chars stops at the first one that is no
        // hex digit, so "F" followed by a space succeeds with end one short, which the second test
        // refuses.
        const auto [end, ec] = std::from_chars(first, first + 2, rgba[k], 16);
        if (ec != std::errc{} || end != first + 2) return false;
    }
    return true;
}

// Field types made at run time (one per list element type, enum, reference class...) live as long as
// the type records that point at them.
template <class T, class... A>
const FieldType& keep(A&&... args) {
    // Each T and argument list has its own vector. It holds pointers, so its growth moves those
    // and not the field types, and references handed out earlier stay valid.
    static std::vector<std::unique_ptr<FieldType>> made;
    made.push_back(std::make_unique<T>(std::forward<A>(args)...));
    return *made.back();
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
        default:
            return "an unsupported value";
    }
}

std::string numberText(double v) {
    // Whole values below 1e15 fit a long long and print without a fraction: 100.0 gives 100. The
    // rest, such as 0.5, are printed by the JSON library.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return Json(v).dump();
}

namespace {

// Assigns c only once the whole value has been read, so a failing one leaves the colour as it was.
// Alpha defaults to opaque in both forms.
void readColor(Color& c, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        std::array<unsigned, 4> v{0, 0, 0, 255};
        if (!parseHexColour(s, v)) ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
        // Bytes become fractions: "#FF8000" is 255, 128, 0 with alpha 255, stored as 1, about
        // 0.502, 0 and 1.
        c = Color{v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ctx.fail("expected a colour ([r, g, b], [r, g, b, a] or \"#RRGGBB\"), found " + jsonTypeName(j));
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            // The index is pushed before fail so that the error's path ends at the element; the
            // scope pops it again as the exception leaves.
            LoadScope s(ctx, i);
            ctx.fail("expected a number, found " + jsonTypeName(j[i]));
        }
        LoadScope s(ctx, i);
        v[i] = finiteNumber<float>(j[i], ctx);
    }
    c = Color{v[0], v[1], v[2], v[3]};
}

class BoolType final : public FieldType {
public:
    std::string describe() const override { return "a boolean"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (!j.is_boolean()) ctx.fail("expected a boolean, found " + jsonTypeName(j));
        *static_cast<bool*>(v) = j.get<bool>();
    }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<bool*>(d) = *static_cast<const bool*>(s);
    }
    Json write(const void* v) const override { return *static_cast<const bool*>(v); }
};

// Integers of any width and sign, stored at the field's own size.
class IntegerType final : public FieldType {
public:
    IntegerType(size_t size, bool isSigned) : size_(size), signed_(isSigned) {}
    std::string describe() const override { return "an integer"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (!j.is_number_integer()) ctx.fail("expected an integer, found " + jsonTypeName(j));
        // Out of the field's range is an error, never a wrapped value (2^64 - 1 must not read as -1).
        const int bits = int(size_ * 8);
        // The limits come from the width. A signed byte has 8 bits, so umax is 2^7 - 1 = 127 and
        // smin is -128; an unsigned 2-byte field gets 65535 and 0. Width 64 is handled apart,
        // because shifting by 64 or negating the lowest int64_t is undefined.
        const uint64_t umax =
            signed_ ? (uint64_t(1) << (bits - 1)) - 1 : (bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1);
        const int64_t smin =
            signed_ ? (bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1))) : 0;
        // A number held as unsigned is compared as one, since 2^64 - 1 does not fit an int64_t. A
        // signed one is tested against smin first: -1 for an unsigned field fails there, before a
        // cast could make it look huge.
        const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= umax
                                                 : j.get<int64_t>() >= smin &&
                                                       (j.get<int64_t>() < 0 || uint64_t(j.get<int64_t>()) <= umax);
        if (!fits)
            ctx.fail(j.dump() + " is out of range (" + std::to_string(smin) + " to " + std::to_string(umax) + ")");
        if (j.is_number_unsigned()) store(v, j.get<uint64_t>());
        else store(v, uint64_t(j.get<int64_t>()));
    }
    void clone(void* d, const void* s, CloneContext&) const override { std::memcpy(d, s, size_); }
    Json write(const void* v) const override {
        uint64_t u = 0;
        std::memcpy(&u, v, size_);  // little-endian: the low bytes are the value
        if (!signed_) return u;
        // Moves the value's sign bit up to bit 63 and back down, copying it on the way. For one
        // byte holding 0xFF the shift is 56 and the result is -1; 0x7F stays 127.
        const int shift = int(64 - size_ * 8);
        return int64_t(u << shift) >> shift;  // sign-extended
    }

private:
    // Copies the low bytes, which come first on a little-endian machine. Higher bytes are dropped,
    // so the range check in read must come before it.
    void store(void* v, uint64_t value) const { std::memcpy(v, &value, size_); }
    size_t size_;
    bool signed_;
};

template <class F>
class FloatType final : public FieldType {
public:
    std::string describe() const override { return "a number"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (!j.is_number()) ctx.fail("expected a number, found " + jsonTypeName(j));
        *static_cast<F*>(v) = finiteNumber<F>(j, ctx);
    }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<F*>(d) = *static_cast<const F*>(s);
    }
    Json write(const void* v) const override { return *static_cast<const F*>(v); }
};

class StringType final : public FieldType {
public:
    std::string describe() const override { return "a string"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (!j.is_string()) ctx.fail("expected a string, found " + jsonTypeName(j));
        *static_cast<std::string*>(v) = j.get<std::string>();
    }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<std::string*>(d) = *static_cast<const std::string*>(s);
    }
    Json write(const void* v) const override { return *static_cast<const std::string*>(v); }
};

template <int N>
class VectorType final : public FieldType {
    using V = glm::vec<N, float, glm::defaultp>;

public:
    std::string describe() const override { return "an array of " + std::to_string(N) + " numbers"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        readFloats(&(*static_cast<V*>(v))[0], N, j, ctx, "numbers");
    }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<V*>(d) = *static_cast<const V*>(s);
    }
    Json write(const void* v) const override {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back((*static_cast<const V*>(v))[i]);
        return a;
    }
};

// Rotations are written as Euler angles in degrees.
class RotationType final : public FieldType {
public:
    std::string describe() const override { return "Euler angles [x, y, z] in degrees"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        Vec3 e;
        readFloats(&e[0], 3, j, ctx, "angles");
        *static_cast<Quat*>(v) = math::fromEuler(e);
    }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<Quat*>(d) = *static_cast<const Quat*>(s);
    }
    Json write(const void* v) const override {
        // The angles are worked out from the quaternion, so they may differ from those in the
        // content while describing the same rotation.
        const Vec3 e = math::toEuler(*static_cast<const Quat*>(v));
        return Json::array({e.x, e.y, e.z});
    }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
class ColorType final : public FieldType {
public:
    std::string describe() const override { return "a colour"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override { readColor(*static_cast<Color*>(v), j, ctx); }
    void clone(void* d, const void* s, CloneContext&) const override {
        *static_cast<Color*>(d) = *static_cast<const Color*>(s);
    }
    Json write(const void* v) const override {
        const Color& c = *static_cast<const Color*>(v);
        return Json::array({c.r, c.g, c.b, c.a});
    }
};

// Stores an enumeration as the low bytes of its number. Where names are given, a name's position
// is its value, so the enumerators must count up from 0 without gaps: the third name stores 2.
class EnumType final : public FieldType {
public:
    explicit EnumType(const EnumTraits& t) : t_(t), integer_(t.size, t.isSigned) {}
    std::string describe() const override { return "an enumeration value"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (t_.names && j.is_string()) {
            const auto s = j.get<std::string>();
            for (size_t i = 0; i < t_.count; ++i)
                if (t_.names[i] == s) return store(v, int64_t(i));
            std::string all;
            for (size_t i = 0; i < t_.count; ++i) all += (all.empty() ? "" : ", ") + std::string(t_.names[i]);
            ctx.fail("unknown value \"" + s + "\" (one of: " + all + ")");
        }
        if (!j.is_number_integer()) ctx.fail("expected an enumeration value, found " + jsonTypeName(j));
        int i = 0;
        // Goes through the int field type for its range check, so a number too large for int is an
        // error before it is compared with the count.
        FieldTypeOf<int>::get().read(&i, j, ctx);
        if (t_.names && (i < 0 || size_t(i) >= t_.count))
            ctx.fail(std::to_string(i) + " is not a value of this enumeration (0 to " + std::to_string(t_.count - 1) +
                     ")");
        store(v, i);
    }
    void clone(void* d, const void* s, CloneContext&) const override { std::memcpy(d, s, t_.size); }
    Json write(const void* v) const override {
        // IntegerType extends the sign for the enumeration's size. A value that has no name is
        // written as its number.
        const Json n = integer_.write(v);
        if (t_.names) {
            const int64_t i = n.get<int64_t>();
            if (i >= 0 && size_t(i) < t_.count) return std::string(t_.names[i]);
        }
        return n.get<int>();
    }

private:
    void store(void* v, int64_t value) const { std::memcpy(v, &value, t_.size); }
    EnumTraits t_;
    IntegerType integer_;
};

class ListType final : public FieldType {
public:
    explicit ListType(const ListTraits& t) : t_(t) {}
    std::string describe() const override { return "a list of " + t_.element().describe(); }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        if (!j.is_array()) ctx.fail("expected a list, found " + jsonTypeName(j));
        // The list gets its final size before its elements are read. A reference element hands its
        // own address to resolveReference, and a resize after that could move it away from the
        // waiting callback.
        t_.resize(v, j.size());
        const FieldType& e = t_.element();
        for (size_t i = 0; i < j.size(); ++i) {
            LoadScope s(ctx, i);
            e.read(t_.at(v, i), j[i], ctx);
        }
    }
    void clone(void* d, const void* s, CloneContext& c) const override {
        const size_t n = t_.size(s);
        t_.resize(d, n);
        const FieldType& e = t_.element();
        // Elements are cloned one at a time through their own type, so references inside them are
        // remapped too.
        for (size_t i = 0; i < n; ++i) e.clone(t_.at(d, i), t_.atConst(s, i), c);
    }
    Json write(const void* v) const override {
        Json a = Json::array();
        const FieldType& e = t_.element();
        for (size_t i = 0, n = t_.size(v); i < n; ++i) a.push_back(e.write(t_.atConst(v, i)));
        return a;
    }

private:
    ListTraits t_;
};

// What a reference of the field's class finds in what content named (an object or one of its components).
Object* referenceTarget(Object* o, const ReferenceTraits& t) {
    if (!o) return nullptr;
    GameObject* go = dynamic_cast<GameObject*>(o);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(o)) {
            // A component named directly wins over the search below, which matters when its object
            // has several of that class. If it does not fit, the search goes on from the object
            // that owns it.
            if (t.target == ReferenceTarget::Component && t.isA(*c)) return c;
            go = &c->gameObject();
        }
    if (!go) return nullptr;
    switch (t.target) {
        case ReferenceTarget::Object:
            return go;
        case ReferenceTarget::Transform:
            return &go->transform();
        case ReferenceTarget::Component:
            return reflect::findComponent(*go, t.isA);
    }
    return nullptr;
}

class ReferenceType final : public FieldType {
public:
    explicit ReferenceType(const ReferenceTraits& t) : t_(t) {}
    std::string describe() const override { return "a reference to " + std::string(t_.kind); }
    void read(void* h, const Json& j, LoadContext& ctx) const override {
        // Cleared first, so the handle reads empty for null and, for an id, until the callback
        // below has run.
        t_.set(h, nullptr);
        if (j.is_null()) return;
        if (j.is_object() && j.contains("template")) {
            LoadScope s(ctx, "template");
            if (!j["template"].is_string()) ctx.fail("expected a template path string");
            const std::string& path = j["template"].get_ref<const std::string&>();
            // An object reference needs nothing but the root, so building the template may wait. A
            // Transform or component reference has its target looked up inside the template just
            // below and needs it built now.
            GameObject* root = t_.target == ReferenceTarget::Object && ctx.templatesWhenUsed()
                                   ? ctx.loadTemplateWhenUsed(path)
                                   : ctx.loadTemplate(path);
            // The search covers the template's root object, not its children, so a component
            // further down is reported as missing.
            Object* target = referenceTarget(root, t_);
            if (!target) ctx.fail("template \"" + path + "\" has no " + std::string(t_.kind));
            t_.set(h, target);
            return;
        }
        if (!j.is_string())
            ctx.fail("expected a reference (an id string, null or {\"template\": ...}), found " + jsonTypeName(j));
        std::string ref = j.get<std::string>();
        // The callback may run long after read has returned. It holds a copy of the text and two
        // addresses: the handle, which must not move before then, and the traits, which last as
        // long as this field type.
        const ReferenceTraits* t = &t_;
        ctx.resolveReference(ref, [h, t, ref](Object* o) -> std::string {
            Object* target = referenceTarget(o, *t);
            if (!target) return "\"" + ref + "\" has no " + std::string(t->kind);
            t->set(h, target);
            return {};
        });
    }
    void clone(void* d, const void* s, CloneContext& c) const override {
        Object* original = t_.get(s);
        // A target inside the cloned hierarchy is replaced by its clone; one outside it is shared
        // with the original. The context must therefore hold the whole hierarchy before fields are
        // cloned: a target added later would be taken for an outside one.
        Object* mapped = original ? c.find(original) : nullptr;
        t_.set(d, mapped ? mapped : original);
    }
    Json write(const void* h) const override {
        Object* o = t_.get(h);
        if (!o) return nullptr;
        // The target kind tells which class the pointer has. A reference to a component is written
        // as the name of the object that carries it.
        if (t_.target == ReferenceTarget::Object) return static_cast<GameObject*>(o)->name;
        return static_cast<Component*>(o)->gameObject().name;
    }

private:
    ReferenceTraits t_;
};

using AssetFromJson = std::shared_ptr<void> (*)(const Json&, LoadContext&);

class AssetFieldType final : public FieldType {
public:
    AssetFieldType(const AssetTraits& t, AssetFromJson fromJson) : t_(t), fromJson_(fromJson) {}
    std::string describe() const override { return "an asset path"; }
    void read(void* a, const Json& j, LoadContext& ctx) const override {
        t_.assign(a, nullptr);
        if (j.is_null()) return;
        // An asset written inline is made on the spot and bypasses loadAsset, so it takes no part
        // in the sharing by type and path.
        if (fromJson_ && j.is_object()) {
            const std::shared_ptr<void> p = fromJson_(j, ctx);
            t_.assign(a, &p);
            return;
        }
        if (!j.is_string()) ctx.fail("expected an asset path, found " + jsonTypeName(j));
        const auto load = t_.load;
        // The member's asset type and the path together decide what counts as the same asset. The
        // callback copies the load function and so does not depend on this object.
        const std::shared_ptr<void> p = ctx.loadAsset(std::type_index(*t_.type), j.get<std::string>(),
                                                      [load](std::string_view path, LoadContext& c) {
                                                          std::shared_ptr<void> out;
                                                          load(&out, path, c);
                                                          return out;
                                                      });
        t_.assign(a, &p);
    }
    void clone(void* d, const void* s, CloneContext&) const override { t_.copy(d, s); }  // shared, not copied
    Json write(const void* a) const override { return t_.isSet(a) ? Json(std::string(t_.name(a))) : Json(nullptr); }

private:
    AssetTraits t_;
    AssetFromJson fromJson_;
};

class StructType final : public FieldType {
public:
    // Keeps the function, not the record: info_ is called when a value is read, cloned or written,
    // so the record need not exist while the field type is being made.
    explicit StructType(const TypeInfo& (*info)()) : info_(info) {}
    std::string describe() const override { return "an object"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override { readStruct(info_(), v, j, ctx); }
    void clone(void* d, const void* s, CloneContext& c) const override {
        // Goes field by field so that nested references are remapped. Members that are not
        // reflected keep whatever the clone already had.
        for (auto& f : info_().fields) cloneField(f, d, s, c);
    }
    Json write(const void* v) const override { return writeStruct(info_(), v); }

private:
    const TypeInfo& (*info_)();
};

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
    // Text needs the object form because a plain string already means an object's id.
    if (j.is_object() && j.contains("text")) {
        if (j.size() != 1 || !j["text"].is_string()) ctx.fail("expected {\"text\": string}");
        a.text = j["text"].get<std::string>();
        return MethodArgumentKind::Text;
    }
    if (j.is_string() || (j.is_object() && j.contains("template"))) {
        // The object itself may be found only later, but its kind is known now, which is what
        // readBinding compares with the method.
        FieldCodec<Handle<GameObject>>::read(a.object, j, ctx);
        return MethodArgumentKind::Object;
    }
    ctx.fail("expected an object reference, a number or {\"text\": ...}, found " + jsonTypeName(j));
    return MethodArgumentKind::Object;  // not reached: fail throws
}

// Works in two steps. The JSON's shape, the method name and the argument are taken at once; the
// component that has the method is looked up in the callback, once the target exists. Until that
// has run, both method pointers are null and call returns false. The callback writes through the
// address of b, so the binding must stay in place.
void readBinding(MethodBinding& b, const Json& j, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("method") || !j["target"].is_string() ||
        !j["method"].is_string())
        ctx.fail("expected a method binding {\"target\": id, \"method\": name}, found " + jsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "argument") {
            LoadScope s(ctx, it.key());
            ctx.fail("unknown field \"" + it.key() + "\" of a method binding");
        }
    b.methodName = j["method"].get<std::string>();
    b.method = nullptr;
    b.argumentMethod = nullptr;
    b.argument = {};
    const bool withArgument = j.contains("argument");
    MethodArgumentKind kind{};
    if (withArgument) kind = readArgument(b.argument, j["argument"], ctx);
    std::string target = j["target"].get<std::string>();
    MethodBinding* out = &b;
    LoadScope s(ctx, "method");
    ctx.resolveReference(target, [out, target, withArgument, kind](Object* o) -> std::string {
        GameObject* go = dynamic_cast<GameObject*>(o);
        if (!go)
            if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
        if (!go) return "\"" + target + "\" is not an object";
        // Components are tried in order, and the first that knows the name decides. A form that
        // does not match, such as a binding without argument for a method that takes one, ends the
        // search with an error even if a later component would fit.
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

Json writeBinding(const MethodBinding& b) {
    Json j{{"method", b.methodName}};
    if (b.argumentMethod) {
        // The method's kind tells which member of the argument counts. Text is wrapped as {"text":
        // ...}, the form readArgument expects; an object that is gone is written as null.
        switch (b.argumentMethod->kind) {
            case MethodArgumentKind::Object:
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

class BindingType final : public FieldType {
public:
    std::string describe() const override { return "a method binding {\"target\", \"method\"}"; }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        readBinding(*static_cast<MethodBinding*>(v), j, ctx);
    }
    void clone(void* dv, const void* sv, CloneContext& c) const override {
        auto& d = *static_cast<MethodBinding*>(dv);
        const auto& s = *static_cast<const MethodBinding*>(sv);
        // Copies the method pointers as they are, since they point into type records that original
        // and clone share. The two handles are then redirected, each only if its target was cloned
        // along; a button that calls an outside object goes on calling that one.
        d = s;
        if (Component* t = s.target.get())
            if (Object* m = c.find(t)) d.target = static_cast<Component*>(m);
        if (GameObject* a = s.argument.object.get())
            if (Object* m = c.find(a)) d.argument.object = static_cast<GameObject*>(m);
    }
    Json write(const void* v) const override { return writeBinding(*static_cast<const MethodBinding*>(v)); }
};

}  // namespace

void readFloats(float* out, int n, const Json& j, LoadContext& ctx, const char* what) {
    // The length must match exactly: [1, 2] for a vector of 3 fails with "expected a list of 3
    // numbers, found a list of 2".
    if (!j.is_array() || int(j.size()) != n)
        ctx.fail("expected a list of " + std::to_string(n) + " " + what + ", found " + jsonTypeName(j) +
                 (j.is_array() ? " of " + std::to_string(j.size()) : ""));
    for (int i = 0; i < n; ++i) {
        if (!j[size_t(i)].is_number()) {
            LoadScope s(ctx, size_t(i));
            ctx.fail("expected a number, found " + jsonTypeName(j[size_t(i)]));
        }
        LoadScope s(ctx, size_t(i));
        out[i] = finiteNumber<float>(j[size_t(i)], ctx);
    }
}

bool MethodBinding::call() const {
    Component* c = target.get();
    if (!c) return false;
    if (argumentMethod) {
        // An object destroyed since loading stops the call, so a binding does not hand its method
        // a null object.
        if (argumentMethod->kind == MethodArgumentKind::Object && !argument.object) return false;
        argumentMethod->call(*c, argument);
        return true;
    }
    if (!method) return false;
    method->call(*c);
    return true;
}

void ArgumentMethodInfo::call(Component& c, const MethodArgument& a) const {
    // addMethod sets one of the three functions together with its kind, so the kind must choose
    // which is called. access carries the bytes of the method pointer given to addMethod.
    switch (kind) {
        case MethodArgumentKind::Object:
            return withObject(c, a.object.get(), access);
        case MethodArgumentKind::Number:
            return withNumber(c, a.number, access);
        case MethodArgumentKind::Text:
            return withText(c, a.text, access);
    }
}

// One shared object per type, made the first time get is called, so reflection that runs during
// static initialisation finds it whatever order the source files start in.
#define NB_BUILT_IN_FIELD_TYPE(M, TYPE)      \
    const FieldType& FieldTypeOf<M>::get() { \
        static const TYPE type;              \
        return type;                         \
    }
NB_BUILT_IN_FIELD_TYPE(bool, BoolType)
NB_BUILT_IN_FIELD_TYPE(float, FloatType<float>)
NB_BUILT_IN_FIELD_TYPE(double, FloatType<double>)
NB_BUILT_IN_FIELD_TYPE(std::string, StringType)
NB_BUILT_IN_FIELD_TYPE(glm::vec2, VectorType<2>)
NB_BUILT_IN_FIELD_TYPE(glm::vec3, VectorType<3>)
NB_BUILT_IN_FIELD_TYPE(glm::vec4, VectorType<4>)
NB_BUILT_IN_FIELD_TYPE(glm::quat, RotationType)
NB_BUILT_IN_FIELD_TYPE(Color, ColorType)
NB_BUILT_IN_FIELD_TYPE(MethodBinding, BindingType)

namespace {
template <class T>
const FieldType& handleType(ReferenceTarget target, std::string_view kind) {
    // The statics belong to T, so target and kind count on the first call for each T and are
    // ignored afterwards. isA may answer false here because referenceTarget asks it only for
    // ReferenceTarget::Component, which the two callers below do not use.
    static const ReferenceTraits traits{
        target,
        kind,
        [](const Component&) { return false; },
        [](const void* h) -> Object* { return static_cast<const Handle<T>*>(h)->get(); },
        [](void* h, Object* to) { *static_cast<Handle<T>*>(h) = static_cast<T*>(to); },
    };
    static const ReferenceType type(traits);
    return type;
}
}  // namespace

const FieldType& FieldTypeOf<Handle<GameObject>>::get() {
    return handleType<GameObject>(ReferenceTarget::Object, "object");
}
const FieldType& FieldTypeOf<Handle<Transform>>::get() {
    return handleType<Transform>(ReferenceTarget::Transform, Transform::kTypeName);
}
#undef NB_BUILT_IN_FIELD_TYPE

namespace reflect {

const FieldType& integerType(size_t size, bool isSigned) {
    static const IntegerType types[2][4] = {{{1, false}, {2, false}, {4, false}, {8, false}},
                                            {{1, true}, {2, true}, {4, true}, {8, true}}};
    // Sizes 1, 2, 4 and 8 map to columns 0 to 3, and any other size also lands in the last. A
    // signed 4-byte integer is types[1][2].
    const int width = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
    return types[isSigned ? 1 : 0][width];
}

// This and the functions below make a new field type at each call and do not look for an equal
// one, so a caller should keep the reference it gets.
const FieldType& enumType(const EnumTraits& traits) { return keep<EnumType>(traits); }
const FieldType& listType(const ListTraits& traits) { return keep<ListType>(traits); }
const FieldType& referenceType(const ReferenceTraits& traits) { return keep<ReferenceType>(traits); }
const FieldType& assetType(const AssetTraits& traits) { return keep<AssetFieldType>(traits, nullptr); }
const FieldType& assetType(const AssetTraits& traits, AssetFromJson fromJson) {
    return keep<AssetFieldType>(traits, fromJson);
}
const FieldType& structType(const TypeInfo& (*info)()) { return keep<StructType>(info); }

const TypeInfo& buildTypeInfo(std::string_view name, void (*reflect)(TypeInfo&), Component* (*create)()) {
    static std::vector<std::unique_ptr<TypeInfo>> built;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(name);
    info->create = create;
    reflect(*info);
    // Stored after reflect has returned, so back() is this record even if reflect built others
    // meanwhile. The unique_ptr keeps the record's address fixed as the vector grows, which the
    // registry's pointers rely on.
    built.push_back(std::move(info));
    return *built.back();
}

// member points at the bytes of a pointer to member whose type is lost here, so locate must be the
// function made for that type. memberSize must fit the room in access.member.
void addField(TypeInfo& info, std::string_view name, const FieldType& type, LocateField locate, const void* member,
              size_t memberSize, size_t index) {
    FieldInfo f;
    f.name = std::string(name);
    f.typeName = type.describe();
    f.type = &type;
    f.locate = locate;
    std::memcpy(f.access.member, member, memberSize);
    f.access.index = index;
    info.fields.push_back(std::move(f));
}

// Acts on the field added last, so it must directly follow that addField; with no field yet,
// back() has nothing to return. Limits 0 and 100 on a float turn its description into "a number
// from 0 to 100".
void limitLastField(TypeInfo& info, double min, double max) {
    FieldInfo& f = info.fields.back();
    f.limited = true;
    f.min = min;
    f.max = max;
    f.typeName += " from " + numberText(min) + " to " + numberText(max);
}

void lastFieldBuiltWhenUsed(TypeInfo& info) { info.fields.back().builtWhenUsed = true; }

namespace {
MethodInfo& newMethod(TypeInfo& info, const char* name, const void* fn, size_t fnSize) {
    MethodInfo& m = info.methods.emplace_back();
    m.name = name;
    std::memcpy(m.access.member, fn, fnSize);
    return m;
}
ArgumentMethodInfo& newArgumentMethod(TypeInfo& info, const char* name, MethodArgumentKind kind, const void* fn,
                                      size_t fnSize) {
    ArgumentMethodInfo& m = info.argumentMethods.emplace_back();
    m.name = name;
    m.kind = kind;
    std::memcpy(m.access.member, fn, fnSize);
    return m;
}
}  // namespace

// The type of the call function picks the overload, and with it where the method is filed: without
// argument under methods, the other three under argumentMethods with their kind.
void addMethod(TypeInfo& info, const char* name, CallMethod call, const void* fn, size_t fnSize) {
    newMethod(info, name, fn, fnSize).invoke = call;
}
void addMethod(TypeInfo& info, const char* name, CallWithObject call, const void* fn, size_t fnSize) {
    newArgumentMethod(info, name, MethodArgumentKind::Object, fn, fnSize).withObject = call;
}
void addMethod(TypeInfo& info, const char* name, CallWithNumber call, const void* fn, size_t fnSize) {
    newArgumentMethod(info, name, MethodArgumentKind::Number, fn, fnSize).withNumber = call;
}
void addMethod(TypeInfo& info, const char* name, CallWithText call, const void* fn, size_t fnSize) {
    newArgumentMethod(info, name, MethodArgumentKind::Text, fn, fnSize).withText = call;
}

Component* findComponent(GameObject& object, bool (*isA)(const Component&)) {
    // Component order decides between several matches: the transform stands first, the others
    // follow as they were attached.
    for (auto& c : object.components())
        if (isA(*c)) return c.get();
    return nullptr;
}

void failElementOutsideArray(std::string_view name) {
    throw std::out_of_range("reflected element " + std::string(name) + " is outside its array");
}

}  // namespace reflect

void readField(const FieldInfo& f, void* self, const Json& j, LoadContext& ctx) {
    // Both limits are inclusive. A JSON value that is not a number is left to the field type's own
    // reader. The test comes before read, so a number out of range does not reach the member.
    if (f.limited && j.is_number() && !(j.get<double>() >= f.min && j.get<double>() <= f.max))
        ctx.fail(j.dump() + " is out of range (" + numberText(f.min) + " to " + numberText(f.max) + ")");
    if (f.builtWhenUsed) {
        // The mark lasts for this one read, nested values such as a list of references included,
        // and the destructor takes it off even when the read throws.
        LoadContext::TemplatesWhenUsed scope(ctx);
        f.type->read(f.in(self), j, ctx);
    } else {
        f.type->read(f.in(self), j, ctx);
    }
}

void cloneField(const FieldInfo& f, void* self, const void* original, CloneContext& c) {
    f.type->clone(f.in(self), f.in(original), c);
}

Json writeField(const FieldInfo& f, const void* self) { return f.type->write(f.in(self)); }

void readStruct(const TypeInfo& info, void* self, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected an object, found " + jsonTypeName(j));
    // Goes by the keys present in the JSON, so a field that content leaves out keeps the value it
    // has. The library iterates an object in key order, not as written or declared, so one field's
    // reader must not rely on another having been read.
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadScope s(ctx, it.key());
        const FieldInfo* f = info.field(it.key());
        if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + info.name);
        readField(*f, self, it.value(), ctx);
    }
}

Json writeStruct(const TypeInfo& info, const void* self) {
    Json o = Json::object();
    for (auto& f : info.fields) o[f.name] = writeField(f, self);
    return o;
}

struct ComponentRegistry::Types {
    std::map<std::string, const TypeInfo*, std::less<>> byName;
};

ComponentRegistry::ComponentRegistry() : types_(new Types) {}
ComponentRegistry::~ComponentRegistry() { delete types_; }

ComponentRegistry& ComponentRegistry::instance() {
    static ComponentRegistry r;
    return r;
}

// Keeps the address, so the record must outlive its use through the registry, as those of
// buildTypeInfo do. A second record with the same name replaces the first.
void ComponentRegistry::add(const TypeInfo& info) { types_->byName[info.name] = &info; }

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
    auto it = types_->byName.find(name);
    return it == types_->byName.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    // The map is sorted, so the names come out in the same order whatever order they were added
    // in.
    for (auto& [n, _] : types_->byName) out.push_back(n);
    return out;
}

void cloneFields(Component& dst, const Component& src, CloneContext& ctx) {
    // dst must be of src's type, or the member pointers in src's record would be applied to a
    // class without them. The casts spell out that the untyped pointer is a Component's address,
    // which the record's functions start from.
    for (auto& f : src.typeInfo().fields)
        cloneField(f, static_cast<Component*>(&dst), static_cast<const Component*>(&src), ctx);
}

Json writeFields(const Component& c) {
    Json o = Json::object();
    for (auto& f : c.typeInfo().fields) o[f.name] = writeField(f, static_cast<const Component*>(&c));
    return o;
}

}  // namespace nb
