#pragma once
// What reflection records of a class: its fields, its callable methods and how to make one. Built by the
// class's `reflect` through TypeBuilder (Reflect.h); read by the content loader, cloning, delayed calls,
// bindings, validation and state dumps. Reading and writing values: FieldCodec.h.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflect.h"

namespace nb {

struct FieldInfo {
    std::string name;
    std::string typeName;  // what content writes, for messages ("a number from 0 to 10")
    const FieldType* type = nullptr;
    LocateField locate = nullptr;
    MemberAccess access{};
    bool limited = false;  // range(min, max) was declared
    double min = 0, max = 0;
    bool builtWhenUsed = false;

    void* in(void* self) const { return locate(self, access); }
    const void* in(const void* self) const { return locate(const_cast<void*>(self), access); }
};

struct MethodInfo {
    std::string name;
    reflect::CallMethod invoke = nullptr;
    MemberAccess access{};
    void call(Component& c) const { invoke(c, access); }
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
    reflect::CallWithObject withObject = nullptr;
    reflect::CallWithNumber withNumber = nullptr;
    reflect::CallWithText withText = nullptr;
    MemberAccess access{};
    void call(Component& c, const MethodArgument& a) const;
};

struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<ArgumentMethodInfo> argumentMethods;  // callable with one argument (bindings only)
    Component* (*create)() = nullptr;                 // components only; the caller owns the result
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

}  // namespace nb
