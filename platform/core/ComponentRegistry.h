#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflect.h"

namespace nb {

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

}  // namespace nb
