#include "platform/time/Routine.h"

#include "platform/core/Engine.h"

namespace nb {

bool Routine::await_suspend(Handle parent) {
    Handle child = release();
    child.resume();  // an awaited routine's first step runs at once
    if (child.done()) {
        auto error = child.promise().error;
        child.destroy();
        if (error) std::rethrow_exception(error);
        return false;
    }
    parent.promise().child = child;
    parent.promise().wait = Wait::Child;
    return true;
}

bool stepRoutine(Routine::Handle h) {
    auto& p = h.promise();
    if (p.child) {
        if (!stepRoutine(p.child)) return false;
        auto error = p.child.promise().error;
        p.child.destroy();
        p.child = {};
        if (error) std::rethrow_exception(error);
    }
    p.wait = Routine::Wait::None;
    p.predicate = nullptr;
    h.resume();
    if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
    return h.done();
}

bool routineReady(Routine::Handle h, double now, double realNow) {
    while (h.promise().child) h = h.promise().child;
    auto& p = h.promise();
    switch (p.wait) {
        case Routine::Wait::GameTime:
            return now >= p.until;
        case Routine::Wait::RealTime:
            return realNow >= p.until;
        case Routine::Wait::Until:
            return !p.predicate || p.predicate();
        default:
            return true;
    }
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    const Time& t = Engine::current().time();
    h.promise().wait = realTime ? Routine::Wait::RealTime : Routine::Wait::GameTime;
    h.promise().until = (realTime ? t.realtimeSinceStartup() : t.time()) + seconds;
}

}  // namespace nb
