#include "platform/time/Routine.h"

#include <array>
#include <cstddef>
#include <new>

#include "platform/core/Engine.h"

namespace nb {

namespace {

constexpr size_t kClassBytes = 64;
constexpr size_t kClasses = 16;         // frames up to 1 KiB are pooled; bigger ones use the heap
constexpr size_t kReservedClasses = 8;  // reserve() fills the classes up to 512 bytes
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitiser should see every frame's life
#else
constexpr bool kPooled = true;
#endif

struct FreeBlock {
    FreeBlock* next;
};

// Per thread: routines live on the engine's thread; a block freed elsewhere just joins that thread's list.
struct FramePool {
    std::array<FreeBlock*, kClasses> free{};
    ~FramePool() {
        for (FreeBlock*& head : free)
            while (FreeBlock* b = head) {
                head = b->next;
                ::operator delete(b);
            }
    }
};
thread_local FramePool tFrames;

size_t classOf(size_t size) { return (size + kClassBytes - 1) / kClassBytes - 1; }

}  // namespace

// Each block starts with a header naming its class (kHeap: from the heap, not pooled), so that freeing
// needs no size; the frame follows, aligned as operator new aligns.
constexpr size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr size_t kHeap = ~size_t(0);

void* Routine::promise_type::operator new(std::size_t size) {
    const size_t c = classOf(size + kHeader);
    void* block = nullptr;
    if (kPooled && c < kClasses && tFrames.free[c]) {
        block = tFrames.free[c];
        tFrames.free[c] = tFrames.free[c]->next;
    } else {
        block = ::operator new(kPooled&& c < kClasses ? (c + 1) * kClassBytes : size + kHeader);
    }
    *static_cast<size_t*>(block) = kPooled && c < kClasses ? c : kHeap;
    return static_cast<std::byte*>(block) + kHeader;
}

void Routine::promise_type::operator delete(void* frame) noexcept {
    void* block = static_cast<std::byte*>(frame) - kHeader;
    const size_t c = *static_cast<size_t*>(block);
    if (c == kHeap) return ::operator delete(block);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = tFrames.free[c];
    tFrames.free[c] = b;
}

void RoutineFrames::reserve(int blocksPerClass) {
    if (!kPooled) return;
    for (size_t c = 0; c < kReservedClasses; ++c) {
        int have = 0;
        for (FreeBlock* b = tFrames.free[c]; b; b = b->next) ++have;
        for (; have < blocksPerClass; ++have) {
            auto* b = static_cast<FreeBlock*>(::operator new((c + 1) * kClassBytes));
            b->next = tFrames.free[c];
            tFrames.free[c] = b;
        }
    }
}

size_t RoutineFrames::freeBlocks() {
    size_t n = 0;
    for (FreeBlock* head : tFrames.free)
        for (FreeBlock* b = head; b; b = b->next) ++n;
    return n;
}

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
    p.test = nullptr;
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
            return !p.predicate || p.predicate(p.test);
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
