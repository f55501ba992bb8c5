#pragma once
// The one reflection declaration per class serves loading from content, cloning with reference
// remapping, delayed calls and button bindings by name, validation and state dumps.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

using Json = nlohmann::json;
class Engine;

// What the content loader offers to field readers. Errors name the file and the JSON path.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    [[noreturn]] virtual void fail(std::string_view message) = 0;
    virtual void push(std::string_view key) = 0;
    virtual void push(size_t index) = 0;
    virtual void pop() = 0;
    // References are resolved once every object of the file exists. `apply` returns an error text, or
    // an empty string when the target fits.
    virtual void resolveReference(std::string_view ref, std::function<std::string(Object*)> apply) = 0;
    virtual GameObject* loadTemplate(std::string_view path) = 0;
    // A template only ever instantiated (never looked into) may be built when it is first instantiated,
    // where the loader knows it loads without error (see CheckedTemplates); by default it is built now.
    virtual GameObject* loadTemplateWhenUsed(std::string_view path) { return loadTemplate(path); }
    // Set while a field declared builtWhenUsed() is read.
    bool templatesWhenUsed() const { return templatesWhenUsed_ > 0; }
    struct TemplatesWhenUsed {
        LoadContext& ctx;
        explicit TemplatesWhenUsed(LoadContext& c) : ctx(c) { ++ctx.templatesWhenUsed_; }
        ~TemplatesWhenUsed() { --ctx.templatesWhenUsed_; }
    };
    // Loads an asset once per (type, path); `loader` gets the path as written (built-in names need no
    // file) and calls resolvePath for files.
    using AssetLoader = std::function<std::shared_ptr<void>(std::string_view path, LoadContext&)>;
    virtual std::shared_ptr<void> loadAsset(std::type_index type, std::string_view path, const AssetLoader& loader) = 0;
    // Resolves a content-relative path; fails if it leaves the content root.
    virtual std::filesystem::path resolvePath(std::string_view path) = 0;
    virtual Engine& engine() = 0;
    // True when the content is known to load without an error exactly as it is (a record of an earlier
    // start-up says so, see CheckedContent): an asset may then leave work for its first use.
    virtual bool contentKnownGood() { return false; }
    // A number an asset learnt when it loaded in full (a sound's length), kept with the checked content
    // so that a later start-up knows it without the work; -1 when not known.
    virtual void noteAssetMeasure(std::string_view /*assetPath*/, int64_t /*value*/) {}
    virtual int64_t assetMeasure(std::string_view /*assetPath*/) { return -1; }

private:
    int templatesWhenUsed_ = 0;
};

struct LoadScope {
    LoadContext& ctx;
    LoadScope(LoadContext& c, std::string_view key) : ctx(c) { ctx.push(key); }
    LoadScope(LoadContext& c, size_t index) : ctx(c) { ctx.push(index); }
    ~LoadScope() { ctx.pop(); }
};

// Maps originals to their clones while a hierarchy is instantiated.
class CloneContext {
public:
    void add(const Object* original, Object* clone) { map_[original] = clone; }
    Object* find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(void* self, const Json&, LoadContext&)> read;
    std::function<void(void* self, const void* original, CloneContext&)> clone;
    std::function<Json(const void* self)> write;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

// What a method callable with one argument takes. Content gives the argument with the binding: an
// object reference (an id string or {"template": path}), a number, or {"text": "..."}.
enum class MethodArgumentKind { Object, Number, Text };

struct MethodArgument {
    Handle<GameObject> object;
    float number = 0.f;
    std::string text;
};

struct ArgumentMethodInfo {
    std::string name;
    MethodArgumentKind kind = MethodArgumentKind::Object;
    std::function<void(Component&, const MethodArgument&)> call;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<ArgumentMethodInfo> argumentMethods;     // callable with one argument (bindings only)
    std::function<std::unique_ptr<Component>()> create;  // components only
    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* method(std::string_view n) const {
        for (auto& m : methods)
            if (m.name == n) return &m;
        return nullptr;
    }
    const ArgumentMethodInfo* argumentMethod(std::string_view n) const {
        for (auto& m : argumentMethods)
            if (m.name == n) return &m;
        return nullptr;
    }
};

template <class M, class Enable = void>
struct FieldCodec;

// ---- codecs for plain values -------------------------------------------------------------------------

std::string jsonTypeName(const Json& j);

// A limit as a person writes it: 100, not 100.0.
inline std::string numberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return Json(v).dump();
}

// A JSON number as F; one too large for F (1e39 for a float would read as infinity) is an error.
template <class F>
F finiteNumber(const Json& j, LoadContext& ctx) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<F>::max()))
        ctx.fail(j.dump() + " is not a finite number this field can hold");
    return static_cast<F>(d);
}

template <>
struct FieldCodec<bool> {
    static std::string describe() { return "a boolean"; }
    static void read(bool& v, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected a boolean, found " + jsonTypeName(j));
        v = j.get<bool>();
    }
    static void clone(bool& d, const bool& s, CloneContext&) { d = s; }
    static Json write(const bool& v) { return v; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static std::string describe() { return "an integer"; }
    static void read(I& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number_integer()) ctx.fail("expected an integer, found " + jsonTypeName(j));
        // Out of the field's range is an error, never a wrapped value (2^64 - 1 must not read as -1).
        const bool fits = j.is_number_unsigned()
                              ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())
                              : std::in_range<I>(j.get<std::int64_t>());
        if (!fits)
            ctx.fail(j.dump() + " is out of range (" + std::to_string(std::numeric_limits<I>::min()) + " to " +
                     std::to_string(std::numeric_limits<I>::max()) + ")");
        v = j.get<I>();
    }
    static void clone(I& d, const I& s, CloneContext&) { d = s; }
    static Json write(const I& v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static std::string describe() { return "a number"; }
    static void read(F& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number()) ctx.fail("expected a number, found " + jsonTypeName(j));
        v = finiteNumber<F>(j, ctx);
    }
    static void clone(F& d, const F& s, CloneContext&) { d = s; }
    static Json write(const F& v) { return v; }
};

// Enums read by name when EnumNames<E> is specialised (see ReflectFwd.h), else as an integer.

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string describe() { return "an enumeration value"; }
    static void read(E& v, const Json& j, LoadContext& ctx) {
        if constexpr (requires { EnumNames<E>::names; }) {
            if (j.is_string()) {
                const auto s = j.get<std::string>();
                int i = 0;
                for (std::string_view n : EnumNames<E>::names) {
                    if (n == s) {
                        v = static_cast<E>(i);
                        return;
                    }
                    ++i;
                }
                std::string all;
                for (std::string_view n : EnumNames<E>::names) all += (all.empty() ? "" : ", ") + std::string(n);
                ctx.fail("unknown value \"" + s + "\" (one of: " + all + ")");
            }
        }
        if (!j.is_number_integer()) ctx.fail("expected an enumeration value, found " + jsonTypeName(j));
        int i = 0;
        FieldCodec<int>::read(i, j, ctx);
        if constexpr (requires { EnumNames<E>::names; }) {
            if (i < 0 || size_t(i) >= EnumNames<E>::names.size())
                ctx.fail(std::to_string(i) + " is not a value of this enumeration (0 to " +
                         std::to_string(EnumNames<E>::names.size() - 1) + ")");
        }
        v = static_cast<E>(i);
    }
    static void clone(E& d, const E& s, CloneContext&) { d = s; }
    static Json write(const E& v) {
        if constexpr (requires { EnumNames<E>::names; }) {
            size_t i = static_cast<size_t>(v);
            if (i < EnumNames<E>::names.size()) return std::string(EnumNames<E>::names[i]);
        }
        return static_cast<int>(v);
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string describe() { return "a string"; }
    static void read(std::string& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a string, found " + jsonTypeName(j));
        v = j.get<std::string>();
    }
    static void clone(std::string& d, const std::string& s, CloneContext&) { d = s; }
    static Json write(const std::string& v) { return v; }
};

void readFloats(float* out, int n, const Json& j, LoadContext& ctx, const char* what);

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string describe() { return "an array of " + std::to_string(N) + " numbers"; }
    static void read(V& v, const Json& j, LoadContext& ctx) { readFloats(&v[0], N, j, ctx, "numbers"); }
    static void clone(V& d, const V& s, CloneContext&) { d = s; }
    static Json write(const V& v) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static std::string describe() { return "Euler angles [x, y, z] in degrees"; }
    static void read(Quat& q, const Json& j, LoadContext& ctx) {
        Vec3 e;
        readFloats(&e[0], 3, j, ctx, "angles");
        q = math::fromEuler(e);
    }
    static void clone(Quat& d, const Quat& s, CloneContext&) { d = s; }
    static Json write(const Quat& q) { return FieldCodec<Vec3>::write(math::toEuler(q)); }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static std::string describe() { return "a colour"; }
    static void read(Color& c, const Json& j, LoadContext& ctx);
    static void clone(Color& d, const Color& s, CloneContext&) { d = s; }
    static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static std::string describe() { return "a list of " + FieldCodec<M>::describe(); }
    static void read(std::vector<M>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.fail("expected a list, found " + jsonTypeName(j));
        v.clear();
        v.resize(j.size());  // sized first: deferred references keep pointing at stable elements
        for (size_t i = 0; i < j.size(); ++i) {
            LoadScope s(ctx, i);
            FieldCodec<M>::read(v[i], j[i], ctx);
        }
    }
    static void clone(std::vector<M>& d, const std::vector<M>& s, CloneContext& c) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<M>::clone(d[i], s[i], c);
    }
    static Json write(const std::vector<M>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<M>::write(e));
        return a;
    }
};

// ---- references to objects and components --------------------------------------------------------------

// Finds what a reference field of type T points to, given the object or component content named.
template <class T>
T* castReference(Object* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    GameObject* go = dynamic_cast<GameObject*>(o);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(o)) go = &c->gameObject();
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return go;
    else if constexpr (std::is_same_v<T, Transform>) return &go->transform();
    else return go->getComponent<T>();
}

template <class T>
std::string referenceKind() {
    if constexpr (std::is_same_v<T, GameObject>) return "object";
    else if constexpr (requires { T::kTypeName; }) return std::string(T::kTypeName);
    else return "component";
}

// A reference is an id string ("ball", or "level/Path/Point1" into an instance), null, or
// {"template": "path.json"} for a template file loaded once.
template <class T>
struct FieldCodec<Handle<T>> {
    static std::string describe() { return "a reference to " + referenceKind<T>(); }
    static void read(Handle<T>& h, const Json& j, LoadContext& ctx) {
        h.reset();
        if (j.is_null()) return;
        if (j.is_object() && j.contains("template")) {
            LoadScope s(ctx, "template");
            if (!j["template"].is_string()) ctx.fail("expected a template path string");
            const std::string& path = j["template"].get_ref<const std::string&>();
            GameObject* root = std::is_same_v<T, GameObject> && ctx.templatesWhenUsed() ? ctx.loadTemplateWhenUsed(path)
                                                                                        : ctx.loadTemplate(path);
            T* t = castReference<T>(root);
            if (!t) ctx.fail("template \"" + j["template"].get<std::string>() + "\" has no " + referenceKind<T>());
            h = t;
            return;
        }
        if (!j.is_string())
            ctx.fail("expected a reference (an id string, null or {\"template\": ...}), found " + jsonTypeName(j));
        std::string ref = j.get<std::string>();
        Handle<T>* target = &h;
        ctx.resolveReference(ref, [target, ref](Object* o) -> std::string {
            T* t = castReference<T>(o);
            if (!t) return "\"" + ref + "\" has no " + referenceKind<T>();
            *target = t;
            return {};
        });
    }
    static void clone(Handle<T>& d, const Handle<T>& s, CloneContext& c) {
        T* original = s.get();
        Object* mapped = original ? c.find(original) : nullptr;
        d = mapped ? static_cast<T*>(mapped) : original;
    }
    static Json write(const Handle<T>& h) {
        T* t = h.get();
        if (!t) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) return t->name;
        else return t->gameObject().name;
    }
};

// A callable bound in content: {"target": "director", "method": "retryGame"}. Resolved at load time
// to the component that declares the method.
// A method of a component called by name from content (a button's press, an event), with no argument
// or with the one argument the binding gives.
struct MethodBinding {
    Handle<Component> target;
    const MethodInfo* method = nullptr;
    const ArgumentMethodInfo* argumentMethod = nullptr;  // set instead of `method` when there is an argument
    std::string methodName;
    MethodArgument argument;
    bool call() const;  // false when the target (or an object argument) is gone
};

template <>
struct FieldCodec<MethodBinding> {
    static std::string describe() { return "a method binding {\"target\", \"method\"}"; }
    static void read(MethodBinding& b, const Json& j, LoadContext& ctx);
    static void clone(MethodBinding& d, const MethodBinding& s, CloneContext& c) {
        d = s;
        if (Component* t = s.target.get())
            if (Object* m = c.find(t)) d.target = static_cast<Component*>(m);
        if (GameObject* a = s.argument.object.get())
            if (Object* m = c.find(a)) d.argument.object = static_cast<GameObject*>(m);
    }
    static Json write(const MethodBinding& b);
};

// ---- shared assets ------------------------------------------------------------------------------------

// An asset type A provides `static std::shared_ptr<A> loadAsset(std::string_view path, LoadContext&)`
// (loaded once per path; it calls ctx.resolvePath for files) and may provide
// `static std::shared_ptr<A> fromJson(const Json&, LoadContext&)` for inline definitions.
template <class A>
concept AssetType = requires(std::string_view p, LoadContext& c) {
    { A::loadAsset(p, c) } -> std::convertible_to<std::shared_ptr<A>>;
};

template <AssetType A>
struct FieldCodec<std::shared_ptr<A>> {
    static std::string describe() { return "an asset path"; }
    static void read(std::shared_ptr<A>& a, const Json& j, LoadContext& ctx) {
        a.reset();
        if (j.is_null()) return;
        if constexpr (requires { A::fromJson(j, ctx); }) {
            if (j.is_object()) {
                a = A::fromJson(j, ctx);
                return;
            }
        }
        if (!j.is_string()) ctx.fail("expected an asset path, found " + jsonTypeName(j));
        auto p = ctx.loadAsset(
            std::type_index(typeid(A)), j.get<std::string>(),
            [](std::string_view path, LoadContext& c) -> std::shared_ptr<void> { return A::loadAsset(path, c); });
        a = std::static_pointer_cast<A>(p);
    }
    static void clone(std::shared_ptr<A>& d, const std::shared_ptr<A>& s, CloneContext&) { d = s; }  // shared
    static Json write(const std::shared_ptr<A>& a) {
        if constexpr (requires { a->name; }) return a ? Json(a->name) : Json(nullptr);
        else return a ? Json("asset") : Json(nullptr);
    }
};

// ---- reflected structs ---------------------------------------------------------------------------------

template <class S>
concept ReflectedStruct = !std::is_base_of_v<Component, S> && requires(TypeBuilder<S> & b) {
    S::reflect(b);
};

void readStruct(const TypeInfo& info, void* self, const Json& j, LoadContext& ctx);
Json writeStruct(const TypeInfo& info, const void* self);

template <ReflectedStruct S>
struct FieldCodec<S> {
    static std::string describe() { return "an object"; }
    static void read(S& s, const Json& j, LoadContext& ctx) { readStruct(typeInfoOf<S>(), &s, j, ctx); }
    static void clone(S& d, const S& s, CloneContext& c) {
        for (auto& f : typeInfoOf<S>().fields) f.clone(&d, &s, c);
    }
    static Json write(const S& s) { return writeStruct(typeInfoOf<S>(), &s); }
};

// ---- the builder ---------------------------------------------------------------------------------------

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    TypeBuilder& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<M>::describe();
        f.read = [member](void* self, const Json& j, LoadContext& ctx) {
            FieldCodec<M>::read(cast(self)->*member, j, ctx);
        };
        f.clone = [member](void* self, const void* original, CloneContext& c) {
            FieldCodec<M>::clone(cast(self)->*member, cast(const_cast<void*>(original))->*member, c);
        };
        f.write = [member](const void* self) { return FieldCodec<M>::write(cast(const_cast<void*>(self))->*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // One element of a fixed-size array member under a name of its own, for content that numbers its
    // fields ("m_Material_1" ... "m_Material_6") where the class holds one array.
    template <class C, class M, size_t N>
    TypeBuilder& element(const std::string& name, std::array<M, N> C::*member, size_t index) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        if (index >= N) throw std::out_of_range("reflected element " + name + " is outside its array");
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<M>::describe();
        f.read = [member, index](void* self, const Json& j, LoadContext& ctx) {
            FieldCodec<M>::read((cast(self)->*member)[index], j, ctx);
        };
        f.clone = [member, index](void* self, const void* original, CloneContext& c) {
            FieldCodec<M>::clone((cast(self)->*member)[index], (cast(const_cast<void*>(original))->*member)[index], c);
        };
        f.write = [member, index](const void* self) {
            return FieldCodec<M>::write((cast(const_cast<void*>(self))->*member)[index]);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Limits the field declared just before to numbers in [min, max]: counts that size what is built
    // (a pool, a particle buffer) must not let a content file ask for all the memory there is.
    TypeBuilder& range(double min, double max) {
        FieldInfo& f = info_.fields.back();
        const std::string limits = numberText(min) + " to " + numberText(max);
        f.typeName += " from " + limits;
        f.read = [read = std::move(f.read), min, max, limits](void* self, const Json& j, LoadContext& ctx) {
            if (j.is_number() && !(j.get<double>() >= min && j.get<double>() <= max))
                ctx.fail(j.dump() + " is out of range (" + limits + ")");
            read(self, j, ctx);
        };
        return *this;
    }

    // The templates the field declared just before names (a reference or a list of them, only ever
    // instantiated by the class) may be built when first instantiated: a level list builds a level when
    // it is first played, not all of them at start-up.
    TypeBuilder& builtWhenUsed() {
        FieldInfo& f = info_.fields.back();
        f.read = [read = std::move(f.read)](void* self, const Json& j, LoadContext& ctx) {
            LoadContext::TemplatesWhenUsed scope(ctx);
            read(self, j, ctx);
        };
        return *this;
    }

    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        info_.methods.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    // Callable with one argument from a binding: a scene object, a number or a text.
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(GameObject*)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        info_.argumentMethods.push_back({name, MethodArgumentKind::Object, [fn](Component& c, const MethodArgument& a) {
                                             (static_cast<T&>(c).*fn)(a.object.get());
                                         }});
        return *this;
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(float)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        info_.argumentMethods.push_back({name, MethodArgumentKind::Number, [fn](Component& c, const MethodArgument& a) {
                                             (static_cast<T&>(c).*fn)(a.number);
                                         }});
        return *this;
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(std::string_view)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        info_.argumentMethods.push_back({name, MethodArgumentKind::Text, [fn](Component& c, const MethodArgument& a) {
                                             (static_cast<T&>(c).*fn)(a.text);
                                         }});
        return *this;
    }

    // Takes in a base class's declaration.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        TypeBuilder<B> b(info_);
        B::reflect(b);
        return *this;
    }

    static T* cast(void* self) {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(static_cast<Component*>(self));
        else return static_cast<T*>(self);
    }

private:
    TypeInfo& info_;
};

template <class T>
const TypeInfo& typeInfoOf() {
    static const TypeInfo info = [] {
        TypeInfo i;
        if constexpr (requires { T::kTypeName; }) i.name = std::string(T::kTypeName);
        else i.name = typeid(T).name();
        TypeBuilder<T> b(i);
        T::reflect(b);
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            i.create = [] { return std::unique_ptr<Component>(new T()); };
        return i;
    }();
    return info;
}

// Component types by the class name that content uses.
class ComponentRegistry {
public:
    static ComponentRegistry& instance();
    template <class T>
    void add() {
        add(typeInfoOf<T>());
    }
    void add(const TypeInfo& info);
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> types_;
};

// Copies every reflected field of a component onto another of the same type, remapping references.
void cloneFields(Component& dst, const Component& src, CloneContext& ctx);
// The reflected fields as JSON, for state dumps and debugging.
Json writeFields(const Component& c);

}  // namespace nb
