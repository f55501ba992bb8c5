#pragma once
// The one reflection declaration per class serves loading from content, cloning with reference
// remapping, delayed calls and button bindings by name, validation and state dumps.
//
// This header is what a class needs to declare its reflection (`reflect` and NB_DEFINE_COMPONENT): the
// builder records each field as a member locator and the field's type, and knows nothing of JSON. What
// reads and writes the values lives in platform/core/FieldCodec.h, which only the loader, the dump and the
// classes that define a codec of their own include.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/fwd.hpp>
#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

struct Color;
class LoadContext;
class GameObject;
class Transform;
struct MethodBinding;
}  // namespace nb

NB_DECLARE_FIELD_TYPE(bool)
NB_DECLARE_FIELD_TYPE(float)
NB_DECLARE_FIELD_TYPE(double)
NB_DECLARE_FIELD_TYPE(std::string)
NB_DECLARE_FIELD_TYPE(glm::vec2)
NB_DECLARE_FIELD_TYPE(glm::vec3)
NB_DECLARE_FIELD_TYPE(glm::vec4)
NB_DECLARE_FIELD_TYPE(glm::quat)
NB_DECLARE_FIELD_TYPE(nb::Color)
NB_DECLARE_FIELD_TYPE(nb::MethodBinding)

namespace nb {

// ---- what the builder hands over -------------------------------------------------------------------------

// A member pointer kept as bytes, with the thunk that applies it: the record of a field stays one plain
// struct, and reading a field costs one indirect call.
struct MemberAccess {
    alignas(std::max_align_t) unsigned char member[16];
    size_t index = 0;  // the element, for a field that names one element of an array member
};
using LocateField = void* (*)(void* self, const MemberAccess& access);

// How a generic codec reaches into a list member, a reference or an asset pointer of one C++ type.
struct ListTraits {
    const FieldType& (*element)();
    size_t (*size)(const void* list);
    void (*resize)(void* list, size_t n);
    void* (*at)(void* list, size_t i);
    const void* (*atConst)(const void* list, size_t i);
};
enum class ReferenceTarget { Object, Transform, Component };
struct ReferenceTraits {
    ReferenceTarget target;
    std::string_view kind;                  // "object", a class's content name, or "component"
    bool (*isA)(const Component&);          // for a component target: is it of the field's class
    Object* (*get)(const void* handle);     // what the handle points to now
    void (*set)(void* handle, Object* to);  // to is of the field's class, or null
};
struct AssetTraits {
    const std::type_info* type;
    // `out` is a std::shared_ptr<void>; the asset's own loader fills it.
    void (*load)(void* out, std::string_view path, LoadContext& ctx);
    void (*assign)(void* field, const void* asset);  // asset: a std::shared_ptr<void>, or null to clear
    void (*copy)(void* field, const void* from);     // the same asset, shared
    bool (*isSet)(const void* field);
    std::string_view (*name)(const void* field);  // the asset's name where it has one
};
struct EnumTraits {
    size_t size;  // of the enum, in bytes
    bool isSigned;
    const std::string_view* names;  // EnumNames<E>, or null
    size_t count;
};

namespace reflect {
const FieldType& integerType(size_t size, bool isSigned);
const FieldType& enumType(const EnumTraits& traits);
const FieldType& listType(const ListTraits& traits);
const FieldType& referenceType(const ReferenceTraits& traits);
const FieldType& assetType(const AssetTraits& traits);
const FieldType& structType(const TypeInfo& (*info)());

const TypeInfo& buildTypeInfo(std::string_view name, void (*reflect)(TypeInfo&), Component* (*create)());
void addField(TypeInfo& info, std::string_view name, const FieldType& type, LocateField locate, const void* member,
              size_t memberSize, size_t index = 0);
void limitLastField(TypeInfo& info, double min, double max);
void lastFieldBuiltWhenUsed(TypeInfo& info);
using CallMethod = void (*)(Component& c, const MemberAccess& access);
using CallWithObject = void (*)(Component& c, GameObject* argument, const MemberAccess& access);
using CallWithNumber = void (*)(Component& c, float argument, const MemberAccess& access);
using CallWithText = void (*)(Component& c, std::string_view argument, const MemberAccess& access);
void addMethod(TypeInfo& info, const char* name, CallMethod call, const void* fn, size_t fnSize);
void addMethod(TypeInfo& info, const char* name, CallWithObject call, const void* fn, size_t fnSize);
void addMethod(TypeInfo& info, const char* name, CallWithNumber call, const void* fn, size_t fnSize);
void addMethod(TypeInfo& info, const char* name, CallWithText call, const void* fn, size_t fnSize);
// The component a reference of a component class finds on an object, for isA.
Component* findComponent(GameObject& object, bool (*isA)(const Component&));
}  // namespace reflect

template <class T>
std::string_view contentNameOf() {
    if constexpr (requires { T::kTypeName; }) return T::kTypeName;
    else return typeid(T).name();
}

// ---- field types of the generic kinds --------------------------------------------------------------------

template <class I>
struct FieldTypeOf<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static const FieldType& get() { return reflect::integerType(sizeof(I), std::is_signed_v<I>); }
};

// Enums read by name when EnumNames<E> is specialised (see ReflectFwd.h), else as an integer.
template <class E>
struct FieldTypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const FieldType& get() {
        static const FieldType& type = reflect::enumType(traits());
        return type;
    }
    static EnumTraits traits() {
        EnumTraits t{sizeof(E), std::is_signed_v<std::underlying_type_t<E>>, nullptr, 0};
        if constexpr (requires { EnumNames<E>::names; }) {
            t.names = EnumNames<E>::names.data();
            t.count = EnumNames<E>::names.size();
        }
        return t;
    }
};

// A list: any std::vector of a reflected element type (recognised by its members, so that this header
// need not include <vector>).
template <class L>
concept ReflectedList = requires(L& l, const L& c) {
    typename L::value_type;
    typename L::allocator_type;
    l.resize(size_t{});
    c.size();
    l[size_t{}];
}
&&!std::is_same_v<L, std::string>;

template <ReflectedList L>
struct FieldTypeOf<L> {
    using M = typename L::value_type;
    static const FieldType& get() {
        static const ListTraits traits{
            []() -> const FieldType& { return FieldTypeOf<M>::get(); },
            [](const void* l) { return static_cast<const L*>(l)->size(); },
            [](void* l, size_t n) {
                auto& list = *static_cast<L*>(l);
                list.clear();
                list.resize(n);  // sized first: deferred references keep pointing at stable elements
            },
            [](void* l, size_t i) -> void* { return &(*static_cast<L*>(l))[i]; },
            [](const void* l, size_t i) -> const void* { return &(*static_cast<const L*>(l))[i]; },
        };
        static const FieldType& type = reflect::listType(traits);
        return type;
    }
};

// A reference is an id string ("ball", or "level/Path/Point1" into an instance), null, or
// {"template": "path.json"} for a template file loaded once.
template <class T>
struct FieldTypeOf<Handle<T>> {
    static const FieldType& get() {
        static const ReferenceTraits traits{
            std::is_same_v<T, GameObject>  ? ReferenceTarget::Object
            : std::is_same_v<T, Transform> ? ReferenceTarget::Transform
                                           : ReferenceTarget::Component,
            kind(),
            [](const Component& c) {
                if constexpr (std::is_base_of_v<Component, T>) return dynamic_cast<const T*>(&c) != nullptr;
                else return false;
            },
            [](const void* h) -> Object* { return static_cast<const Handle<T>*>(h)->get(); },
            [](void* h, Object* to) { *static_cast<Handle<T>*>(h) = static_cast<T*>(to); },
        };
        static const FieldType& type = reflect::referenceType(traits);
        return type;
    }
    static std::string_view kind() {
        if constexpr (std::is_same_v<T, GameObject>) return "object";
        else if constexpr (requires { T::kTypeName; }) return T::kTypeName;
        else return "component";
    }
};

}  // namespace nb

// References to an object or a transform, made once where both classes are known.
NB_DECLARE_FIELD_TYPE(nb::Handle<nb::GameObject>)
NB_DECLARE_FIELD_TYPE(nb::Handle<nb::Transform>)

namespace nb {

// An asset type A provides `static std::shared_ptr<A> loadAsset(std::string_view path, LoadContext&)`
// (loaded once per path; it calls ctx.resolvePath for files). One with inline definitions in content
// declares its field type beside it and defines it with reflect::assetType(traits, fromJson).
template <class A>
concept AssetType = requires(std::string_view p, LoadContext& c) {
    A::loadAsset(p, c);
};

template <class P>
concept AssetPointer = requires(const P& p) {
    typename P::element_type;
    p.use_count();
}
&&AssetType<typename P::element_type>;

// The same smart pointer to void, as the loader keeps assets of every type.
template <class P>
struct VoidPointerOf;
template <template <class> class Ptr, class A>
struct VoidPointerOf<Ptr<A>> {
    using type = Ptr<void>;
};

template <class P>
AssetTraits assetTraits() {
    using A = typename P::element_type;
    using Void = typename VoidPointerOf<P>::type;
    return AssetTraits{
        &typeid(A),
        [](void* out, std::string_view path, LoadContext& ctx) { *static_cast<Void*>(out) = A::loadAsset(path, ctx); },
        [](void* field, const void* asset) {
            auto& a = *static_cast<P*>(field);
            if (!asset) return a.reset();
            const Void& v = *static_cast<const Void*>(asset);
            a = P(v, static_cast<A*>(v.get()));  // shares the loader's ownership
        },
        [](void* field, const void* from) { *static_cast<P*>(field) = *static_cast<const P*>(from); },
        [](const void* field) { return static_cast<bool>(*static_cast<const P*>(field)); },
        [](const void* field) -> std::string_view {
            if constexpr (requires(const A& a) { std::string_view(a.name); })
                return std::string_view((*static_cast<const P*>(field))->name);
            else return "asset";
        },
    };
}

template <AssetPointer P>
struct FieldTypeOf<P> {
    static const FieldType& get() {
        static const AssetTraits traits = assetTraits<P>();
        static const FieldType& type = reflect::assetType(traits);
        return type;
    }
};

// Plain structs with a `static void reflect(TypeBuilder<S>&)` (NB_STRUCT) read as JSON objects.
template <class S>
concept ReflectedStruct = !std::is_base_of_v<Component, S> && requires(TypeBuilder<S> & b) {
    S::reflect(b);
};

template <ReflectedStruct S>
struct FieldTypeOf<S> {
    static const FieldType& get() {
        static const FieldType& type = reflect::structType(&typeInfoOf<S>);
        return type;
    }
};

// ---- the builder ---------------------------------------------------------------------------------------

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    TypeBuilder& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        static_assert(sizeof member <= sizeof(MemberAccess::member));
        reflect::addField(info_, name, FieldTypeOf<M>::get(), &locate<C, M>, &member, sizeof member);
        return *this;
    }

    // One element of a fixed-size array member under a name of its own, for content that numbers its
    // fields ("m_Material_1" ... "m_Material_6") where the class holds one array.
    template <class C, class A>
    TypeBuilder& element(std::string_view name, A C::*member, size_t index) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        static_assert(sizeof member <= sizeof(MemberAccess::member));
        using M = std::remove_reference_t<decltype(std::declval<A&>()[0])>;
        // A C array or a std::array: elements only, no bookkeeping, so the count is the size's ratio.
        if (index >= sizeof(A) / sizeof(M)) failElement(name);
        reflect::addField(info_, name, FieldTypeOf<M>::get(), &locateElement<C, A>, &member, sizeof member, index);
        return *this;
    }

    // Limits the field declared just before to numbers in [min, max]: counts that size what is built
    // (a pool, a particle buffer) must not let a content file ask for all the memory there is.
    TypeBuilder& range(double min, double max) {
        reflect::limitLastField(info_, min, max);
        return *this;
    }

    // The templates the field declared just before names (a reference or a list of them, only ever
    // instantiated by the class) may be built when first instantiated: a level list builds a level when
    // it is first played, not all of them at start-up.
    TypeBuilder& builtWhenUsed() {
        reflect::lastFieldBuiltWhenUsed(info_);
        return *this;
    }

    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        reflect::addMethod(info_, name, reflect::CallMethod(&call<C>), &fn, sizeof fn);
        return *this;
    }

    // Callable with one argument from a binding: a scene object, a number or a text.
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(GameObject*)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        reflect::addMethod(info_, name, reflect::CallWithObject(&callWith<C, GameObject*>), &fn, sizeof fn);
        return *this;
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(float)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        reflect::addMethod(info_, name, reflect::CallWithNumber(&callWith<C, float>), &fn, sizeof fn);
        return *this;
    }
    template <class C>
    TypeBuilder& method(const char* name, void (C::*fn)(std::string_view)) {
        static_assert(std::is_base_of_v<C, T>, "method of another class");
        reflect::addMethod(info_, name, reflect::CallWithText(&callWith<C, std::string_view>), &fn, sizeof fn);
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
    template <class P>
    static P memberOf(const MemberAccess& a) {
        P p;
        std::memcpy(&p, a.member, sizeof p);
        return p;
    }
    template <class C, class M>
    static void* locate(void* self, const MemberAccess& a) {
        return &(cast(self)->*memberOf<M C::*>(a));
    }
    template <class C, class A>
    static void* locateElement(void* self, const MemberAccess& a) {
        return &(cast(self)->*memberOf<A C::*>(a))[a.index];
    }
    template <class C>
    static void call(Component& c, const MemberAccess& a) {
        (static_cast<T&>(c).*memberOf<void (C::*)()>(a))();
    }
    template <class C, class Arg>
    static void callWith(Component& c, Arg argument, const MemberAccess& a) {
        (static_cast<T&>(c).*memberOf<void (C::*)(Arg)>(a))(argument);
    }
    [[noreturn]] static void failElement(std::string_view name);

    TypeInfo& info_;
};

namespace reflect {
[[noreturn]] void failElementOutsideArray(std::string_view name);
}
template <class T>
void TypeBuilder<T>::failElement(std::string_view name) {
    reflect::failElementOutsideArray(name);
}

template <class T>
const TypeInfo& typeInfoOf() {
    static const TypeInfo& info = reflect::buildTypeInfo(
        contentNameOf<T>(),
        [](TypeInfo& i) {
            TypeBuilder<T> b(i);
            T::reflect(b);
        },
        [] {
            if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                          std::is_default_constructible_v<T>)
                return +[]() -> Component* { return new T(); };
            else return static_cast<Component* (*)()>(nullptr);
        }());
    return info;
}

}  // namespace nb
