#pragma once
// A method of a component called by name from content (a button's press, an event), with no argument
// or with the one argument the binding gives: {"target": "director", "method": "retryGame"}. Resolved at
// load time to the component that declares the method.
#include <string>

#include "platform/core/TypeInfo.h"

namespace nb {

struct MethodBinding {
    Handle<Component> target;
    const MethodInfo* method = nullptr;
    const ArgumentMethodInfo* argumentMethod = nullptr;  // set instead of `method` when there is an argument
    std::string methodName;
    MethodArgument argument;
    bool call() const;  // false when the target (or an object argument) is gone
};

}  // namespace nb
