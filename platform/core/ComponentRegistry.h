#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflect.h"

namespace nb {

// Component types by the class name that content uses.
class ComponentRegistry {
public:
    ComponentRegistry();
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;
    static ComponentRegistry& instance();
    template <class T>
    void add() {
        add(typeInfoOf<T>());
    }
    void add(const TypeInfo& info);
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    struct Types;  // by name (Reflect.cpp)
    Types* types_;
};

}  // namespace nb
