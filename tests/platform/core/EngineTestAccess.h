#pragma once
#include <utility>

#include "platform/core/Engine.h"

namespace nb {

// What the engine keeps to itself, for the tests that check it.
struct EngineTestAccess {
    static size_t routineCount(const Engine& e) { return e.routineCount(); }
    template <class F>
    static void forEachLiveBehaviour(Engine& e, GameObject& o, F&& f) {
        e.forEachLiveBehaviour(o, std::forward<F>(f));
    }
};

}  // namespace nb
