#pragma once
#include <string_view>

namespace nb {
struct TypeInfo;
template <class T>
class TypeBuilder;
template <class T>
const TypeInfo& typeInfoOf();
// Optional names for an enum's values, in order: `template <> struct nb::EnumNames<E> {
// static constexpr std::array<std::string_view, N> names{...}; };` (include <array>).
template <class E>
struct EnumNames;
class FieldType;  // reads, clones and writes one kind of value (FieldCodec.h)
// The field type of a member of type M: `static const FieldType& get()`. The engine's value types are
// declared in Reflect.h and defined with their codecs; a type with a codec of its own declares its
// specialisation beside the type (NB_DECLARE_FIELD_TYPE) and defines it in its source file
// (NB_DEFINE_FIELD_TYPE, FieldCodec.h).
template <class M, class Enable = void>
struct FieldTypeOf;
}  // namespace nb

#define NB_DECLARE_FIELD_TYPE(M)             \
    template <>                              \
    struct nb::FieldTypeOf<M> {              \
        static const ::nb::FieldType& get(); \
    };

// Put at the top of every component class. The class's .cpp defines `reflect` (its designer-set fields
// and callable method names) and says NB_DEFINE_COMPONENT(T). NB_COMPONENT registers the class under its
// C++ name; NB_COMPONENT_NAMED(T, "ContentName") under the name content files write, where the two differ
// (`reflect` then maps each field's content name to its C++ member).
#define NB_COMPONENT_NAMED(T, NAME)                     \
public:                                                 \
    static constexpr std::string_view kTypeName = NAME; \
    static void reflect(::nb::TypeBuilder<T>& t);       \
    const ::nb::TypeInfo& typeInfo() const override;    \
                                                        \
private:

#define NB_COMPONENT(T) NB_COMPONENT_NAMED(T, #T)

#define NB_DEFINE_COMPONENT(T) \
    const ::nb::TypeInfo& T::typeInfo() const { return ::nb::typeInfoOf<T>(); }

// For plain structs held in component fields (a style, a key of a curve): `static void reflect(TypeBuilder<S>&)`.
#define NB_STRUCT(S) static void reflect(::nb::TypeBuilder<S>& t);
