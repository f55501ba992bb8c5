#pragma once
// Reading, cloning and writing reflected values: the content loader's side of reflection (Reflect.h is the
// declaring side). Included by what reads or writes content JSON and by the classes that define a codec
// of their own; a component that only declares its fields never needs it.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/MethodBinding.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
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

// One kind of value: how content writes it, and how it is read, copied into a clone and written back.
// `value` points at a member of the kind's C++ type.
class FieldType {
public:
    virtual ~FieldType() = default;
    virtual std::string describe() const = 0;
    virtual void read(void* value, const Json& j, LoadContext& ctx) const = 0;
    virtual void clone(void* value, const void* original, CloneContext& c) const = 0;
    virtual Json write(const void* value) const = 0;
};

std::string jsonTypeName(const Json& j);

// A limit as a person writes it: 100, not 100.0.
std::string numberText(double v);

// A JSON number as F; one too large for F (1e39 for a float would read as infinity) is an error.
template <class F>
F finiteNumber(const Json& j, LoadContext& ctx) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<F>::max()))
        ctx.fail(j.dump() + " is not a finite number this field can hold");
    return static_cast<F>(d);
}

void readFloats(float* out, int n, const Json& j, LoadContext& ctx, const char* what);

// Typed access to a value's codec: FieldCodec<M>::read(value, json, ctx) and so on. A type with a codec of
// its own specialises FieldCodec with these four static functions and defines its field type with
// NB_DEFINE_FIELD_TYPE(M) in its source file.
template <class M, class Enable = void>
struct FieldCodec {
    static std::string describe() { return FieldTypeOf<M>::get().describe(); }
    static void read(M& v, const Json& j, LoadContext& ctx) { FieldTypeOf<M>::get().read(&v, j, ctx); }
    static void clone(M& d, const M& s, CloneContext& c) { FieldTypeOf<M>::get().clone(&d, &s, c); }
    static Json write(const M& v) { return FieldTypeOf<M>::get().write(&v); }
};

// A field type made of a FieldCodec specialisation.
template <class M>
class CodecFieldType final : public FieldType {
public:
    std::string describe() const override { return FieldCodec<M>::describe(); }
    void read(void* v, const Json& j, LoadContext& ctx) const override {
        FieldCodec<M>::read(*static_cast<M*>(v), j, ctx);
    }
    void clone(void* d, const void* s, CloneContext& c) const override {
        FieldCodec<M>::clone(*static_cast<M*>(d), *static_cast<const M*>(s), c);
    }
    Json write(const void* v) const override { return FieldCodec<M>::write(*static_cast<const M*>(v)); }
};

#define NB_DEFINE_FIELD_TYPE(M)                          \
    const ::nb::FieldType& ::nb::FieldTypeOf<M>::get() { \
        static const ::nb::CodecFieldType<M> type;       \
        return type;                                     \
    }

// An asset type that content may also define inline: `fromJson` makes one of a JSON object.
#define NB_DEFINE_ASSET_FIELD_TYPE(A, fromJson)                                                                     \
    const ::nb::FieldType& ::nb::FieldTypeOf<std::shared_ptr<A>>::get() {                                           \
        static const ::nb::AssetTraits traits = ::nb::assetTraits<std::shared_ptr<A>>();                            \
        static const ::nb::FieldType& type = ::nb::reflect::assetType(                                              \
            traits,                                                                                                 \
            [](const ::nb::Json& j, ::nb::LoadContext& ctx) -> std::shared_ptr<void> { return fromJson(j, ctx); }); \
        return type;                                                                                                \
    }

namespace reflect {
// An asset type that content may also define inline, as a JSON object.
const FieldType& assetType(const AssetTraits& traits, std::shared_ptr<void> (*fromJson)(const Json&, LoadContext&));
}  // namespace reflect

// One field of an object: its range and late-built templates applied, errors under the field's name
// where the caller pushed it.
void readField(const FieldInfo& f, void* self, const Json& j, LoadContext& ctx);
void cloneField(const FieldInfo& f, void* self, const void* original, CloneContext& c);
Json writeField(const FieldInfo& f, const void* self);

void readStruct(const TypeInfo& info, void* self, const Json& j, LoadContext& ctx);
Json writeStruct(const TypeInfo& info, const void* self);

// Copies every reflected field of a component onto another of the same type, remapping references.
void cloneFields(Component& dst, const Component& src, CloneContext& ctx);
// The reflected fields as JSON, for state dumps and debugging.
Json writeFields(const Component& c);

}  // namespace nb
